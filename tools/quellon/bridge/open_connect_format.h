// The objects of the Open Connect (v1) convention: a shot and a heartbeat,
// each one JSON object, sent on its own. Speeds in mph, distances in yards,
// angles in degrees, spin in rpm.
#pragma once

#include <string>

#include "launch_data.h"

namespace quellon_tool::bridge {

// `ready`: the radar is connected and armed.
std::string open_connect_shot(const std::string& device_id, int shot_number, const LaunchData& shot, bool ready);
// `last_shot_number`: the number of the last shot sent (0 before the first).
std::string open_connect_heartbeat(const std::string& device_id, int last_shot_number, bool ready);

}  // namespace quellon_tool::bridge
