// The scorer behind a handle: the IScorer interface and its implementation.
// One scorer follows one court; every accepted packet rebuilds its match state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "rallimo.h"
#include "rallimo/bounded_text.h"
#include "rallimo/display_names.h"
#include "rallimo/packet_format.h"
#include "rallimo/score_record_layout.h"
#include "rallimo/scoring_rules.h"

namespace Ostrel::Tennis {

using HRESULT = std::int32_t;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// The reference-counting root of the scorer interface.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const void* interface_id, void** out) = 0;
  virtual std::int32_t AddRef() = 0;
  virtual std::int32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IScorer : public IUnknown {
 public:
  virtual ~IScorer() = default;
  virtual TScoreCallback2 SetCallback(TScoreCallback2 callback, intptr_t user) = 0;
  virtual std::int32_t DoScorePacket(const std::uint8_t* packet, std::int32_t length, char* text) = 0;
  virtual void ScoreRead(TScoreRecord* record, std::int32_t* server, std::int32_t* points_played) = 0;
  virtual std::int32_t GetPointWinner(std::int32_t* kind) = 0;
  virtual void EnableStats(bool enable) = 0;
  virtual const TStatsTable* GetStatsTable() = 0;
  virtual std::int32_t SetCourt(std::int32_t court) = 0;
  virtual std::int32_t GetCourt() = 0;
  virtual bool IsSecondServe() = 0;
  virtual bool WasSecondServePoint() = 0;
  virtual std::int32_t GetPointServer() = 0;
  virtual bool IsTiebreak() = 0;
  virtual std::int32_t GetKSServer(std::int32_t* kind) = 0;
  virtual char* GetScore(bool full, std::int32_t side, char* text, std::int32_t length) = 0;
  virtual char* GetPoints(bool mark, std::int32_t side, char* text, std::int32_t length) = 0;
  virtual std::int32_t GetKSSet(std::int32_t* set) = 0;
  virtual std::int32_t GetUserValue() = 0;
  virtual void SetUserValue(std::int32_t value) = 0;
  virtual std::int32_t GetResultType() = 0;
  virtual bool IsNoAdv() = 0;
  virtual bool IsMatchTiebreak() = 0;
  virtual void ScoreReadSet(TScoreRecord* record, std::int32_t block) = 0;
  virtual std::int32_t GameDeucePoints() = 0;
  virtual std::int32_t GameBreakPoints() = 0;
};

inline constexpr std::int32_t PointKindNone = -1;
inline constexpr std::int32_t PointKindAce = 0;
inline constexpr std::int32_t PointKindWon = 1;
inline constexpr std::int32_t PointKindDoubleFault = 2;
inline constexpr std::int32_t PointKindCoded = 3;
inline constexpr std::int32_t PointKindAwarded = 4;

inline constexpr std::int32_t ResultInProgress = 0;
inline constexpr std::int32_t ResultCompleted = 1;
inline constexpr std::int32_t ResultDefault = 2;
inline constexpr std::int32_t ResultRetired = 3;
inline constexpr std::int32_t ResultDecidingPoint = 6;

// Message text ids that a command leaves for the message text.
inline constexpr int kMaxCommandTexts = 4;

class TScorerImpl final : public IScorer {
 public:
  // Null when any of the scorer's buffers cannot be allocated.
  static TScorerImpl* Create();

  HRESULT QueryInterface(const void* interface_id, void** out) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;

  TScoreCallback2 SetCallback(TScoreCallback2 callback, intptr_t user) override;
  std::int32_t DoScorePacket(const std::uint8_t* packet, std::int32_t length, char* text) override;
  // The same with the size of the host's text buffer (0 when text is null).
  std::int32_t DoScorePacket(const std::uint8_t* packet, std::int32_t length, char* text, std::size_t text_size);
  void ScoreRead(TScoreRecord* record, std::int32_t* server, std::int32_t* points_played) override;
  std::int32_t GetPointWinner(std::int32_t* kind) override;
  void EnableStats(bool enable) override;
  const TStatsTable* GetStatsTable() override { return statsEnabled ? statsTable.get() : nullptr; }
  std::int32_t SetCourt(std::int32_t new_court) override;
  std::int32_t GetCourt() override { return court; }
  bool IsSecondServe() override { return faultPending == 1; }
  bool WasSecondServePoint() override { return secondServePoint != 0; }
  std::int32_t GetPointServer() override { return lastPointServer; }
  bool IsTiebreak() override { return (record.flags & kFlagTiebreak) != 0; }
  std::int32_t GetKSServer(std::int32_t* kind) override;
  char* GetScore(bool full, std::int32_t side, char* text, std::int32_t length) override;
  char* GetPoints(bool mark, std::int32_t side, char* text, std::int32_t length) override;
  std::int32_t GetKSSet(std::int32_t* set) override;
  std::int32_t GetUserValue() override { return userValue; }
  void SetUserValue(std::int32_t value) override { userValue = value; }
  std::int32_t GetResultType() override { return resultType; }
  bool IsNoAdv() override { return is_no_advantage(format_byte()); }
  bool IsMatchTiebreak() override { return is_match_tiebreak(format_byte()); }
  void ScoreReadSet(TScoreRecord* out, std::int32_t block) override;
  std::int32_t GameDeucePoints() override { return gameDeuces; }
  std::int32_t GameBreakPoints() override { return gameBreakPoints; }

  // The handle that owns this scorer, cleared when the handle is deleted; the
  // handle layer's forwarder uses it to recognise a live handle cheaply.
  void set_owner_handle(const void* handle) { ownerHandle = handle; }
  const void* owner_handle() const { return ownerHandle; }
  TScoreCallback2 callback_function() const { return callback; }
  // The scorer whose replay runs on this thread (innermost), or null.
  static const TScorerImpl* current_replay();

  // Scoring engine: one code byte, and the steps the replay shares with it.
  void score_code(std::uint8_t c);
  void next_server();
  void start_tiebreak();

  // Read by the text and statistics composers.
  const TScoreRecord& live_record() const { return record; }
  std::uint8_t header_byte(int packet_offset) const;
  const DisplayNames& display_names() const { return names; }
  // The whole-match (block 0) or set (block 1..5) value of a counter, kept in
  // 32 bits beside the record's wrapping bytes.
  std::int32_t counter(int block, SideCounter field, int side) const {
    return wideCounters[static_cast<std::size_t>(block)][counter_index(field, side)];
  }

 private:
  TScorerImpl() = default;
  ~TScorerImpl() override = default;

  std::uint8_t format_byte() const { return header_byte(packet::kFormat); }
  // Rule values for the set in play; the two variants are derived once per packet.
  const ScoringRules& rules() const { return currentSet == decidingSet ? decidingSetRules : regularRules; }
  void derive_rules();
  int set_index() const;  // currentSet clamped to 1..5
  int set_count() const;  // number of sets of the match from the header, clamped to 1..5
  std::size_t counter_index(SideCounter field, int side) const {
    const auto* base = reinterpret_cast<const std::uint8_t*>(&record);
    return static_cast<std::size_t>(&(record.*field)[side] - base) - kFirstCounterOffset;
  }
  void select_set_block();
  void count(SideCounter field, int side);
  void count_array(std::array<std::int32_t, 12>& counters, int side);
  void set_won(int side);
  void finish_point(int w, int srv_side, std::uint8_t c);
  void count_situations(int w, int srv_side, const ScoringRules& r);
  void decide_set(int w, const ScoringRules& r);
  void match_check(int w, const ScoringRules& r);
  void swap_partners();
  int server_side() const { return server >= 2 ? 1 : 0; }

  void reset_match(std::int32_t mapped_court, std::int32_t length);
  void act_on_command();
  void add_command_text(int id);
  void fill_set_durations();
  void fill_stats_table();
  void write_stats_block(int block, bool with_pending);
  void compose_message_text(char* text, std::size_t text_size);
  void game_situation_text(BoundedText& text) const;
  void last_code_text(BoundedText& text) const;
  void match_end_text(BoundedText& text) const;
  void measurement_piece(BoundedText& text) const;
  int keystroke_player() const { return keystrokeServer >= 0 ? keystrokeServer : server; }
  bool singles() const { return header_byte(packet::kMatchType) == '1'; }

  std::atomic<std::int32_t> refCount{1};
  std::int32_t userValue = 0;
  std::unique_ptr<std::uint8_t[]> packetBuffer;
  std::unique_ptr<TStatsTable> statsTable;
  TScoreCallback2 callback = nullptr;
  intptr_t callbackUser = 0;
  std::int32_t court = 1;
  std::int32_t lastPointServer = -1;
  std::int32_t keystrokeServer = -1;
  std::int32_t keystrokeSet = 0;
  std::array<std::uint8_t, packet::kHeaderSize> header{};
  std::uint8_t firstServer = 0;
  std::uint8_t server = 0;
  std::uint8_t faultPending = 0;
  std::uint8_t inCommand = 0;
  std::uint8_t currentSet = 1;
  std::uint8_t breakPointPending = 0;
  std::uint8_t breakPointSide = 0;
  std::uint8_t decidingPoint = 0;
  std::uint8_t tiebreakEveryGame = 0;
  std::int32_t pointsPlayed = 0;
  std::int32_t pointWinner = -1;
  std::int32_t pointKind = -1;
  std::int32_t keystrokeKind = -1;
  std::int32_t secondServePoint = 0;
  std::int32_t gameDeuces = 0;
  std::int32_t gameBreakPoints = 0;
  TScoreRecord record{};
  std::array<std::unique_ptr<TScoreRecord>, kSetBlocks> setRecords;
  std::array<std::int32_t, 12> returnFirstServeWon{};
  std::array<std::int32_t, 12> serviceGames{};
  std::array<std::int32_t, 12> secondServeAces{};
  std::int32_t resultType = 0;

  // The statistics counters of the record (offsets 58 to 85) in 32 bits for
  // block 0 (whole match, also the live record's) and the five sets: the
  // record's bytes wrap at 256, the figures must not.
  std::array<std::array<std::int32_t, kCounterBytes>, kSetBlocks> wideCounters{};
  // Off: no fill, null from the getters; the table itself stays allocated
  // because a host may still hold the pointer GetStatsData2 gave it.
  bool statsEnabled = false;

  // Our own bookkeeping beyond the device's fields.
  const void* ownerHandle = nullptr;
  bool replaying = false;          // refuses a nested replay from a callback
  std::int32_t packetLength = 0;   // significant bytes of the last accepted packet
  std::int32_t lastCodeOffset = -1;  // offset of the last byte the replay read, -1 when none
  ScoringRules regularRules;
  ScoringRules decidingSetRules;
  int decidingSet = 0;
  TScoreRecord* setBlock = nullptr;  // setRecords[set_index()], refreshed when the set changes
  std::array<char, 80> itemText{};
  int itemLength = 0;
  std::array<int, kMaxCommandTexts> commandTexts{};
  int commandTextCount = 0;
  DisplayNames names;
};

}  // namespace Ostrel::Tennis
