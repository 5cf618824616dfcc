// What the tool shows of one court after a packet: the scoreboard line, the
// game score, the message text, the statistics table; as text or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rallimo.h"

namespace rallimo_tool {

struct CourtView {
  int court = 0;
  std::vector<std::string> names_a, names_b;  // one name in singles, two in doubles
  std::string score;    // set score line, "6/4 3/2"
  std::string points;   // game score, "30-15*"
  std::string message;  // the library's message text for the packet's last code
  TScoreRecord record{};
  int32_t server = -1;
  int32_t points_played = 0;
  int32_t result = RALLIMO_RESULT_IN_PROGRESS;
  bool tiebreak = false;
  const TStatsTable* stats = nullptr;  // null without --stats
};

// Reads the view of `scorer` after `packet` was accepted.
CourtView read_view(TScoreHandle scorer, const std::vector<std::uint8_t>& packet, const char* message);

std::string view_text(const CourtView& view);
std::string view_json(const CourtView& view);

}  // namespace rallimo_tool
