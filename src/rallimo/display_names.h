// Display names of the two sides and the players, built from the packet's
// four 20-byte name fields for the score texts.
#pragma once

#include <array>
#include <cstdint>

namespace Ostrel::Tennis {

struct DisplayNames {
  // Source name of each player code (0, 1 side A; 2, 3 side B): the side's
  // display name in singles, the player's own name in doubles.
  std::array<std::array<char, 21>, 4> player{};
  // "A1 / A2" in doubles, the player's name in singles.
  std::array<std::array<char, 48>, 2> side{};
};

// header: packet bytes 1 to 400; singles when the match type byte is '1'.
void build_display_names(const std::array<std::uint8_t, 400>& header, DisplayNames& names);

}  // namespace Ostrel::Tennis
