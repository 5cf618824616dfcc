// Builds score packets as the scoring equipment sends them: a 401-byte header
// (names, sets, format, match type, first server, court, set times) and codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rallimo_test {

struct Timestamp {
  int year, month, day, hour, minute, second;
};

class PacketBuilder {
 public:
  // Blanks everywhere but in the first byte, then a default match that later calls overwrite. The
  // setters take the byte as sent, so court 1 is '1'.
  PacketBuilder() : header_(401, ' ') {
    header_[0] = 0x02;
    sets('3').format('1').singles().first_server('1').court('1');
  }

  PacketBuilder& sets(std::uint8_t b) { return set(206, b); }
  PacketBuilder& format(std::uint8_t b) { return set(207, b); }
  PacketBuilder& singles() { return set(208, '1'); }
  PacketBuilder& doubles() { return set(208, '2'); }
  PacketBuilder& first_server(std::uint8_t b) { return set(211, b); }
  PacketBuilder& court(std::uint8_t b) { return set(302, b); }
  PacketBuilder& final_set_advantage(std::uint8_t b) { return set(304, b); }
  PacketBuilder& set(std::size_t offset, std::uint8_t b) {
    header_.at(offset) = b;
    return *this;
  }
  // Writes no padding and no end mark, so a shorter text leaves the tail of an earlier one. The
  // text must end within the 401 header bytes.
  PacketBuilder& text(std::size_t offset, std::string_view s) {
    std::copy(s.begin(), s.end(), header_.begin() + static_cast<std::ptrdiff_t>(offset));
    return *this;
  }
  // Name fields: 0 = A1 (10), 1 = B1 (30), 2 = A2 (50), 3 = B2 (70).
  PacketBuilder& name(int field, std::string_view s) {
    static constexpr std::size_t kOffsets[4] = {10, 30, 50, 70};
    // The fields are 20 bytes apart; a longer name would run into the next one.
    return text(kOffsets[field], s.substr(0, 20));
  }
  // `set` counts from 1: set 2 starts at byte 232. Five sets of 7 bytes end at 259, just before
  // the end times at 260.
  PacketBuilder& set_start(int set, Timestamp t) { return stamp(225 + 7 * (set - 1), t); }
  PacketBuilder& set_end(int set, Timestamp t) { return stamp(260 + 7 * (set - 1), t); }
  PacketBuilder& codes(std::string_view s) {
    codes_.append(s);
    return *this;
  }

  std::vector<std::uint8_t> build() const {
    std::vector<std::uint8_t> p;
    p.reserve(header_.size() + codes_.size());
    p.assign(header_.begin(), header_.end());
    p.insert(p.end(), codes_.begin(), codes_.end());
    return p;
  }

 private:
  PacketBuilder& stamp(std::size_t offset, Timestamp t) {
    // Each part is sent as 'A' plus its value, with the year split in two: 2024 gives 20 and 24,
    // so 'U' and 'Y'.
    const int v[7] = {t.year / 100, t.year % 100, t.month, t.day, t.hour, t.minute, t.second};
    for (int i = 0; i < 7; ++i) header_.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>('A' + v[i]);
    return *this;
  }

  std::vector<std::uint8_t> header_;
  std::string codes_;
};

// Codes for common runs of play.
inline std::string repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(s);
  return out;
}
inline std::string games_for(char side, int n) { return repeat(std::string(4, side), n); }

// A command of exactly `length` bytes: opener, the selector text, '.' filler, closer.
inline std::string command(std::string_view selectors, std::size_t length) {
  // `length` counts both brackets: "Z0" with 12 gives "<Z0", eight dots and '>'. A length too
  // small for the selectors adds no filler, and the command comes out longer than asked.
  std::string c = "<";
  c.append(selectors);
  while (c.size() + 1 < length) c.push_back('.');
  c.push_back('>');
  return c;
}

}  // namespace rallimo_test
