// Shots from a file of JSON lines, one object per line, for users to replay
// their own shots. Blank lines and lines starting with '#' are skipped.
//
//   {"name": "my driver", "ball_speed": 71.0, "launch_elev": 11.5, "backspin": 2500}
//
// Keys are the fields of Shot (ball_speed, launch_azim, launch_elev, backspin,
// sidespin, riflespin, club_type, club_speed, club_speed_post, club_path,
// attack_angle, face_angle, effective_loft, swing_plane_tilt,
// swing_plane_rotation, drag_coef, flight_time, carry, max_height, lateral,
// roll, total_distance; poly_x, poly_y, poly_z as arrays of up to 5 numbers).
// ball_speed is required; the flight fields left out are computed.
#pragma once

#include <string>
#include <vector>

#include "sim/shot.h"

namespace sd::sim {

bool parse_shot_line(const std::string& line, Shot& shot, std::string& error);
// Reads every shot of the file; false with "FILE:LINE: reason" on the first bad line.
bool load_shot_file(const std::string& path, std::vector<Shot>& shots, std::string& error);

}  // namespace sd::sim
