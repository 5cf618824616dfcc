/*
 * Copies the leading characters of a version text into a small unterminated buffer and has
 * from_chars parse exactly that range, with every failure giving 0.
 */
#include "kelbry/version_text.h"

#include <charconv>
#include <cmath>

namespace sd::kelbry {

float parse_version_text(const std::uint8_t* text, std::size_t length) {
  constexpr std::size_t kMaxChars = 7;
  char kept[kMaxChars];
  std::size_t n = 0;
  // Skipped bytes count towards the limit too; "12.34567" is cut to "12.3456" before parsing.
  for (std::size_t i = 0; i < length && i < kMaxChars; ++i) {
    const std::uint8_t c = text[i];
    if (c == 0 || c == ' ') break;
    if (c >= 32 && c <= 126) kept[n++] = static_cast<char>(c);
  }
  if (n == 0) return 0.0f;
  // from_chars never consults the locale; the whole text must be the number.
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(kept, kept + n, value, std::chars_format::general);
  if (ec != std::errc{} || end != kept + n || !std::isfinite(value)) return 0.0f;
  return value;
}

}  // namespace sd::kelbry
