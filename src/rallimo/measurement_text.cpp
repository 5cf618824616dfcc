// The speed measurement of the header as the message text's last piece, for
// example "185 km/h 1.25". Numbers are read and written with "." whatever the
// host's locale.
#include <cmath>
#include <string_view>

#include "rallimo/scorer.h"

namespace Ostrel::Tennis {
namespace {

constexpr std::size_t kMaxUnitLength = 9;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_blanks(std::string_view& s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
}

// A decimal number at the start of s (after blanks): sign, digits, fraction.
// 0 when there is none; s then stays where the number would have begun.
double read_decimal(std::string_view& s) {
  skip_blanks(s);
  std::string_view rest = s;
  double sign = 1.0;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    if (rest.front() == '-') sign = -1.0;
    rest.remove_prefix(1);
  }
  double value = 0.0;
  bool digits = false;
  while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
    value = value * 10.0 + (rest.front() - '0');
    digits = true;
    rest.remove_prefix(1);
  }
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    double scale = 0.1;
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
      value += scale * (rest.front() - '0');
      scale /= 10.0;
      digits = true;
      rest.remove_prefix(1);
    }
  }
  if (!digits) return 0.0;
  s = rest;
  return sign * value;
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
    const auto hundredths = static_cast<std::int64_t>(std::llround(y * 100.0));
    char factor[8] = {static_cast<char>('0' + hundredths / 100), '.', static_cast<char>('0' + hundredths / 10 % 10),
                      static_cast<char>('0' + hundredths % 10), '\0'};
    text.append(" ");
    text.append(factor);
  }
}

}  // namespace Ostrel::Tennis
