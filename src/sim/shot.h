// A golf shot as the simulated radar measured it, in physical units
// (metres, m/s, seconds, degrees, rpm). Axes: X downrange, Y up, Z lateral.
// complete_shot() flies the ball from its launch values so that carry,
// height, landing and trajectory polynomials agree with one another.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace sd::sim {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// One point of the ball track as the radar sees it.
struct TrackPoint {
  double time = 0;       // s after launch
  double azim_deg = 0;   // seen from the radar
  double elev_deg = 0;
  double radial_speed = 0;  // m/s
};

struct Shot {
  std::string name;
  int club_type = 0;  // CT_ value

  // Launch (the inputs of the flight).
  double ball_speed = 0;  // m/s
  double launch_azim = 0;  // degrees, positive to the right
  double launch_elev = 0;
  double backspin = 0;  // rpm
  double sidespin = 0;
  double riflespin = 0;

  // Club.
  double club_speed = 0;
  double club_speed_post = 0;
  double club_path = 0;  // strike direction, degrees
  double attack_angle = 0;
  double face_angle = 0;
  double effective_loft = 0;
  double swing_plane_tilt = 0;
  double swing_plane_rotation = 0;

  // Flight (filled by complete_shot unless given).
  double drag_coef = 0;
  double flight_time = 0;
  double carry = 0;
  double max_height = 0;
  double lateral = 0;  // Z at landing
  Vec3 landing_position;
  Vec3 landing_velocity;
  Vec3 landing_spin;  // backspin, sidespin, riflespin at landing
  double roll = 0;
  double total_distance = 0;
  Vec3 final_position;
  std::array<double, 5> poly_x{}, poly_y{}, poly_z{};  // position(t) = sum c[i] t^i
  std::vector<TrackPoint> track;  // realtime track points
};

// Flies the ball from its launch values and fills every flight field that is
// still zero (a shot file may give its own values, which are kept).
void complete_shot(Shot& shot, int track_points = 24);

// Driver, 7-iron and wedge, completed.
const std::vector<Shot>& builtin_shots();

// The built-in shot of that name ("driver", "7-iron", "wedge"); null if none.
const Shot* find_builtin_shot(const std::string& name);

}  // namespace sd::sim
