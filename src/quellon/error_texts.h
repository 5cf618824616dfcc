// The texts of the interface's error codes.
#pragma once

#include <cstdint>

namespace sd::quellon {

// The text of ErrorNo; the text of errTotal for every code outside 0 to 12.
const char* ErrorTextOf(std::int32_t ErrorNo);

}  // namespace sd::quellon
