// librallimo.so loaded at run time (the real shared library), its exports
// bound through one typed table, and small helpers for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rallimo.h"

namespace rallimo_test {

struct RallimoApi {
  decltype(&::CreateScoreObject) CreateScoreObject;
  decltype(&::DeleteScoreObject) DeleteScoreObject;
  decltype(&::DoScorePacket) DoScorePacket;
  decltype(&::DoScorePacket2) DoScorePacket2;
  decltype(&::ScoreRead) ScoreRead;
  decltype(&::ScoreReadSet) ScoreReadSet;
  decltype(&::GetPointWinner) GetPointWinner;
  decltype(&::SetStatsData) SetStatsData;
  decltype(&::EnableStatsData) EnableStatsData;
  decltype(&::GetStatsData) GetStatsData;
  decltype(&::GetStatsData2) GetStatsData2;
  decltype(&::ScorerSetCourt) ScorerSetCourt;
  decltype(&::ScorerGetCourt) ScorerGetCourt;
  decltype(&::GameStr) GameStr;
  decltype(&::GameStrT) GameStrT;
  decltype(&::IsSecondServe) IsSecondServe;
  decltype(&::WasSecondServe) WasSecondServe;
  decltype(&::GetPointServer) GetPointServer;
  decltype(&::IsTiebreak) IsTiebreak;
  decltype(&::GetKSServer) GetKSServer;
  decltype(&::GetScore) GetScore;
  decltype(&::GetPoints) GetPoints;
  decltype(&::GetKSSet) GetKSSet;
  decltype(&::SetScoreCallback) SetScoreCallback;
  decltype(&::SetScoreCallback2) SetScoreCallback2;
  decltype(&::GetResultType) GetResultType;
  decltype(&::IsNoAdv) IsNoAdv;
  decltype(&::IsMatchTiebreak) IsMatchTiebreak;
  decltype(&::GameDeucePoints) GameDeucePoints;
  decltype(&::GameBreakPoints) GameBreakPoints;
  decltype(&::GetDllVersion) GetDllVersion;
};

// The library's entry points; the test fails (and aborts) when one is missing.
const RallimoApi& api();

// Names that failed to resolve when the library was loaded (empty when all did).
const std::vector<std::string>& missing_exports();

// Which language pack sits beside a copy of librallimo.so.
enum class Pack { kNone, kEnglish, kProbe, kHostile };

// A copy of librallimo.so in a fresh directory of its own, with the chosen
// pack beside it as libParlora.so, loaded next to the main library (each copy
// has its own process-wide state, language pack included). Copies stay loaded
// for the process; their directories are removed at exit.
class LibraryCopy {
 public:
  explicit LibraryCopy(Pack pack);
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  const RallimoApi& api() const { return *api_; }
  // Places `pack` beside the copy now (the copy looks for it at its next text).
  void add_pack(Pack pack) const;

 private:
  std::string directory_;
  const RallimoApi* api_ = nullptr;
};

// Path of the built pack of that kind.
std::string pack_path(Pack pack);

// A scorer for the length of a test.
class Scorer {
 public:
  explicit Scorer(int court = 1, const RallimoApi& library = api());
  ~Scorer();
  Scorer(const Scorer&) = delete;
  Scorer& operator=(const Scorer&) = delete;

  TScoreHandle handle() const { return handle_; }
  // Deletes the handle early (the destructor then does nothing).
  void release() { handle_ = nullptr; }

  int feed(const std::vector<std::uint8_t>& packet, char* text = nullptr) const;
  // The message text of a packet (which must be accepted).
  std::string message(const std::vector<std::uint8_t>& packet) const;
  std::string score(int full, int side, int length = 64) const;
  std::string points(int mark, int side, int length = 64) const;
  const RallimoApi& library() const { return *api_; }
  TScoreRecord record() const;
  TScoreRecord block(int index) const;
  int server() const;
  int points_played() const;

 private:
  const RallimoApi* api_;
  TScoreHandle handle_ = nullptr;
};

}  // namespace rallimo_test
