// The speed measurement of the header as the message text's last piece, for
// example "185 km/h 1.25". Numbers are read and written with "." whatever the
// host's locale.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "rallimo/scorer.h"

namespace Ostrel::Tennis {
namespace {

constexpr std::size_t kMaxUnitLength = 9;
constexpr std::size_t kMaxDecimalLength = 61;  // the whole measurement field

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_blanks(std::string_view& s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
}

// A decimal number at the start of s (after blanks): sign, digits, fraction,
// read as the double nearest to it. 0 when there is none; s then stays where
// the number would have begun.
double read_decimal(std::string_view& s) {
  skip_blanks(s);
  std::size_t n = 0;
  bool negative = false;
  if (n < s.size() && (s[n] == '-' || s[n] == '+')) negative = s[n++] == '-';
  const std::size_t first = n;
  auto skip_digits = [&] {
    const std::size_t from = n;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    return n - from;
  };
  std::size_t digits = skip_digits();
  if (n < s.size() && s[n] == '.') {
    ++n;
    digits += skip_digits();
  }
  if (digits == 0) return 0.0;
  double value = 0.0;
  // Only digits and one point: from_chars reads them whatever the locale.
  if (s[first] == '.') {
    char text[kMaxDecimalLength + 2] = "0";
    const std::size_t length = std::min(n - first, kMaxDecimalLength);
    s.substr(first, length).copy(text + 1, length);
    std::from_chars(text, text + 1 + length, value, std::chars_format::fixed);
  } else {
    std::from_chars(s.data() + first, s.data() + n, value, std::chars_format::fixed);
  }
  s.remove_prefix(n);
  return negative ? -value : value;
}

// "d.dd" for 0.5 < y < 2.5, as "%4.2f" writes it: from the binary value,
// whatever the locale.
void append_factor(BoundedText& text, double y) {
  char factor[16];
  const auto end = std::to_chars(factor, factor + sizeof factor - 1, y, std::chars_format::fixed, 2).ptr;
  *end = '\0';
  text.append(factor);
}

}  // namespace

void TScorerImpl::measurement_piece(BoundedText& text) const {
  const std::uint8_t flag = header_byte(packet::kMeasurementFlag);
  if (flag != '2' && flag != ' ') return;
  const char* field = reinterpret_cast<const char*>(&header[packet::kMeasurementText - packet::kHeaderFirst]);
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(packet::kMeasurementLength) && field[n] != '\0') ++n;
  std::string_view s(field, n);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  if (s.empty()) return;

  const double x = read_decimal(s);
  skip_blanks(s);
  std::size_t unit_length = 0;
  while (unit_length < s.size() && unit_length < kMaxUnitLength && s[unit_length] != ' ' && s[unit_length] != '\t') {
    ++unit_length;
  }
  const std::string_view unit = s.substr(0, unit_length);
  s.remove_prefix(unit_length);
  const double y = read_decimal(s);
  if (!(x > 30.0 && x < 300.0)) return;

  if (!text.empty()) text.append("   ");
  text.append_number(static_cast<std::int64_t>(x));
  text.append(" ");
  text.append(unit);
  if (y > 0.5 && y < 2.5) {
    text.append(" ");
    append_factor(text, y);
  }
}

}  // namespace Ostrel::Tennis
