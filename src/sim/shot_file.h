// Shots from a file of JSON lines, one object per line, for users to replay
// their own shots. Blank lines and lines starting with '#' are skipped.
// Two forms of line are read:
//
// A shot written by hand, flat:
//   {"name": "my driver", "ball_speed": 71.0, "launch_elev": 11.5, "backspin": 2500}
// Keys are the fields of Shot (ball_speed, launch_azim, launch_elev, backspin,
// sidespin, riflespin, club_type, club_speed, club_speed_post, club_path,
// attack_angle, face_angle, effective_loft, swing_plane_tilt,
// swing_plane_rotation, drag_coef, flight_time, carry, max_height, lateral,
// roll, total_distance; poly_x, poly_y, poly_z as arrays of up to 5 numbers).
// ball_speed is required; the flight fields left out are computed.
//
// A recorded shot, as `quellon watch --json` writes it: an object with
// "type": "shot" whose ball, spin, club, flight, landing and polynomial parts
// give the same values under their recorded names (ball.speed_mps, ...).
// Lines of any other "type" (the recording's status records) are skipped, so
// a whole recording replays as it stands.
#pragma once

#include <string>
#include <vector>

#include "sim/shot.h"

namespace sd::sim {

// One line; a status record of a recording is refused here ("not a shot record").
bool parse_shot_line(const std::string& line, Shot& shot, std::string& error);
// The whole text of a shot file; `name` labels the messages ("NAME:LINE: reason").
bool parse_shot_text(const std::string& text, const std::string& name, std::vector<Shot>& shots, std::string& error);
// Reads every shot of the file; false with "FILE:LINE: reason" on the first bad line.
bool load_shot_file(const std::string& path, std::vector<Shot>& shots, std::string& error);

}  // namespace sd::sim
