/*
 * Turns command-line text into numbers in two stages: a check of the characters, then the C
 * library's conversion with a range test. The output argument is written only on success, so a
 * caller's default survives a refused text.
 */
#include "numbers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tools {

namespace {

// Digits, an optional sign in front and (for fractions) one '.' and an
// exponent: what strtod would read as hex, inf or nan is refused first.
bool decimal_shape(const std::string& text, bool fraction) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool dot = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else if (fraction && c == '.' && !dot) {
      dot = true;
    } else if (fraction && (c == 'e' || c == 'E') && digits > 0) {
      // An exponent ends the scan: after its optional sign only digits may follow, and at least
      // one. "2e3" and "2e-3" pass, while "2e", "2e+" and "2e3.5" do not.
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      if (i == text.size()) return false;
      for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      return true;
    } else {
      return false;
    }
  }
  // Refuses "", "-" and ".", but lets "5." and ".5" through.
  return digits > 0;
}

}  // namespace

bool parse_decimal(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& value) {
  if (!decimal_shape(text, false)) return false;
  // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool parse_decimal(const std::string& text, double lo, double hi, double& value) {
  if (!decimal_shape(text, true)) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  value = v;
  return true;
}

}  // namespace tools
