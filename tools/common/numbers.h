// Numbers on the tools' command lines: decimal only, so a leading zero never
// turns a value into octal ("0150" is 150) and "0x" is not taken silently.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// A whole decimal number (optional sign) within [lo, hi]; false otherwise.
bool parse_decimal(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& value);
// A decimal number with optional fraction and exponent within [lo, hi]; no
// hex floats, no inf or nan.
bool parse_decimal(const std::string& text, double lo, double hi, double& value);

}  // namespace tools
