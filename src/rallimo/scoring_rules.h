// Rule values of the nine scoring formats, derived from the header's format,
// sets and final-set advantage bytes and the set in play.
#pragma once

#include <cstdint>

namespace Ostrel::Tennis {

struct ScoringRules {
  int gamesForSet = 6;         // E
  bool shortSet = false;       // E-1 all starts a tie-break, E wins the set
  int setsToWin = 3;
  int tiebreakTarget = 7;      // T
  int tiebreakLead = 2;        // D
  bool noAdvantage = false;
  bool matchTiebreak = false;  // the deciding set is one tie-break
  bool finalSetAdvantage = false;
};

// The equipment also sends the raw values 3 to 9 in place of the digits for
// some rules; those rules read the byte through this.
constexpr std::uint8_t as_digit(std::uint8_t byte) {
  return byte >= 3 && byte <= 9 ? static_cast<std::uint8_t>(byte + '0') : byte;
}

constexpr bool is_no_advantage(std::uint8_t format) {
  return format == '2' || format == '6' || format == '7' || format == '8' || format == '9';
}

constexpr bool is_match_tiebreak(std::uint8_t format) { return format == '5' || format == '9'; }

// Number of the deciding set as the header gives it (may lie outside 1 to 5).
constexpr int deciding_set(std::uint8_t sets) { return static_cast<int>(sets) - '0'; }

constexpr ScoringRules scoring_rules(std::uint8_t format, std::uint8_t sets, std::uint8_t final_set_advantage,
                                     int current_set) {
  ScoringRules r;
  const std::uint8_t f = as_digit(format);
  switch (f) {
    case '3': r.gamesForSet = 4; break;
    case '4': r.gamesForSet = 8; break;
    case '6': r.gamesForSet = 99; break;
    case '7': r.gamesForSet = 5; break;
    default: r.gamesForSet = 6; break;
  }
  r.shortSet = f == '7' || f == '8';
  if (f == '4' || f == '6') {
    r.setsToWin = 1;
  } else {
    r.setsToWin = as_digit(sets) == '3' ? 2 : 3;
  }
  const bool in_deciding_set = current_set == deciding_set(sets);
  r.tiebreakTarget = (f == '5' || f == '9') && in_deciding_set ? 10 : 7;
  r.tiebreakLead = format == '6' ? 1 : 2;
  r.noAdvantage = is_no_advantage(format);
  r.matchTiebreak = is_match_tiebreak(format);
  r.finalSetAdvantage = final_set_advantage == '1' && in_deciding_set;
  return r;
}

}  // namespace Ostrel::Tennis
