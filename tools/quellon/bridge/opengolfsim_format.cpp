/*
 * Builds OpenGolfSim's status and shot messages, passing speeds and angles on in the radar's own
 * units.
 */
#include "opengolfsim_format.h"

#include "json_writer.h"

namespace quellon_tool::bridge {

std::string opengolfsim_status(bool ready) {
  tools::JsonWriter j;
  j.begin_object().field("type", "device").field("status", ready ? "ready" : "busy").end_object();
  return j.text();
}

std::string opengolfsim_shot(const LaunchData& s) {
  tools::JsonWriter j;
  j.begin_object().field("type", "shot").field("unit", "metric");
  j.key("shot").begin_object()
      .field("ballSpeed", s.ball_speed_mps)
      .field("verticalLaunchAngle", s.vertical_launch_deg)
      .field("horizontalLaunchAngle", s.horizontal_launch_deg)
      .field("spinSpeed", total_spin_rpm(s.back_spin_rpm, s.side_spin_rpm))
      .field("spinAxis", spin_axis_deg(s.back_spin_rpm, s.side_spin_rpm))
      .end_object();
  j.end_object();
  return j.text();
}

}  // namespace quellon_tool::bridge
