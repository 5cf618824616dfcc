/*
 * Turns the header's fixed-width name fields into zero-terminated names. Fields are trimmed as
 * views into the header and copied only when stored. Singles uses the first name of each side for
 * both of its player codes; doubles drops a leading initial from each name, then joins the stored
 * names in pairs.
 */
#include "rallimo/display_names.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "rallimo/packet_format.h"

namespace Ostrel::Tennis {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A name field taken as a text of at most 20 characters (a zero byte ends it).
std::string_view name_field(const std::array<std::uint8_t, 400>& header, int packet_offset) {
  // Offsets count from the packet's start, but the array begins at packet byte kHeaderFirst.
  const char* start = reinterpret_cast<const char*>(header.data() + packet_offset - packet::kHeaderFirst);
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(packet::kNameLength) && start[n] != '\0') ++n;
  return {start, n};
}

std::string_view trim_leading(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim_trailing(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

template <std::size_t N>
void store(std::array<char, N>& out, std::string_view s) {
  const std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
  std::memcpy(out.data(), s.data(), n);
  out[n] = '\0';
}

}  // namespace

void build_display_names(const std::array<std::uint8_t, 400>& header, DisplayNames& names) {
  static constexpr int kFields[4] = {packet::kNameA1, packet::kNameA2, packet::kNameB1, packet::kNameB2};
  std::string_view name[4];
  // Leading blanks must go first, or the test for an initial below would look at the wrong
  // characters.
  for (int i = 0; i < 4; ++i) name[i] = trim_leading(name_field(header, kFields[i]));

  const bool singles = header[packet::kMatchType - packet::kHeaderFirst] == '1';
  if (singles) {
    const std::string_view a = trim_trailing(name[0]);
    const std::string_view b = trim_trailing(name[2]);
    store(names.side[0], a);
    store(names.side[1], b);
    store(names.player[0], a);
    store(names.player[1], a);
    store(names.player[2], b);
    store(names.player[3], b);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    std::string_view s = name[i];
    // "A. Orvan" becomes " Orvan", then "Orvan" after trimming. Only one initial goes: "A.B.
    // Orvan" keeps "B. Orvan".
    if (s.size() >= 2 && s[1] == '.') s.remove_prefix(2);  // an initial and its dot
    store(names.player[i], trim_trailing(trim_leading(s)));
  }
  // Reads the names stored above, so it must come after that loop. Two names of 20, the separator
  // and the zero need 44 of the 48 bytes, so nothing is cut.
  for (int side = 0; side < 2; ++side) {
    std::snprintf(names.side[side].data(), names.side[side].size(), "%s / %s",
                  names.player[2 * side].data(), names.player[2 * side + 1].data());
  }
}

}  // namespace Ostrel::Tennis
