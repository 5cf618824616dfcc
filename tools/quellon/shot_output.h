// One shot as a readable line or as a JSON object (schema version 1).
#pragma once

#include <string>

#include "quellon.h"

namespace quellon_tool {

constexpr int kShotSchemaVersion = 1;

std::string shot_line(int sequence, const TFlightResults2& shot);
std::string shot_line(int sequence, const TFlightResults& shot);
std::string shot_json(int sequence, const TFlightResults2& shot);
std::string shot_json(int sequence, const TFlightResults& shot);

}  // namespace quellon_tool
