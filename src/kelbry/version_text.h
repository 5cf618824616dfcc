// The firmware version number inside the device's 16-character version text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sd::kelbry {

// Takes characters until a 0 byte, a space or 7 characters, keeps those from
// 32 to 126 and reads them as one decimal number with "." as separator,
// whatever the process locale. 0 when they do not form a finite number.
float parse_version_text(const std::uint8_t* text, std::size_t length);

}  // namespace sd::kelbry
