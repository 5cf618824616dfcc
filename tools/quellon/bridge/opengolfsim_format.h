// The objects of OpenGolfSim's shot interface: the device's status and a
// shot, in metric units (m/s, degrees, rpm), each one JSON object sent on its own.
#pragma once

#include <string>

#include "launch_data.h"

namespace quellon_tool::bridge {

// "ready" while the radar is connected and armed, "busy" otherwise.
std::string opengolfsim_status(bool ready);
std::string opengolfsim_shot(const LaunchData& shot);

}  // namespace quellon_tool::bridge
