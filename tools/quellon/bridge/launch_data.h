// A shot as golf simulators take it: ball launch, spin, carry and club, in
// the radar's units (m/s, metres, degrees, rpm), with the simulators' signs:
// positive horizontal angles are right of the target and positive side spin
// curves the ball right. The radar uses the same directions; an installation
// that sees them mirrored flips them with Orientation.
#pragma once

#include "quellon.h"

namespace quellon_tool::bridge {

struct Orientation {
  bool flip_azimuth = false;    // mirrors the launch direction, club path and face
  bool flip_side_spin = false;  // mirrors the side spin (and so the spin axis)
};

struct LaunchData {
  double ball_speed_mps = 0;
  double vertical_launch_deg = 0;
  double horizontal_launch_deg = 0;
  double back_spin_rpm = 0;
  double side_spin_rpm = 0;
  double carry_m = 0;

  bool has_club = false;      // the radar measured the club (its speed is above 0)
  bool has_club_angles = false;  // attack angle, face and loft: second-generation results only
  double club_speed_mps = 0;
  double club_path_deg = 0;
  double attack_angle_deg = 0;
  double face_to_target_deg = 0;
  double loft_deg = 0;
};

LaunchData launch_data(const TFlightResults2& shot, Orientation orientation);
LaunchData launch_data(const TFlightResults& shot, Orientation orientation);

constexpr double kMetresPerSecondPerMph = 0.44704;
constexpr double kMetresPerYard = 0.9144;

inline double mph(double metres_per_second) { return metres_per_second / kMetresPerSecondPerMph; }
inline double yards(double metres) { return metres / kMetresPerYard; }
// The spin's magnitude, sqrt(back^2 + side^2).
double total_spin_rpm(double back_spin, double side_spin);
// The tilt of the spin axis, atan2(side, back) in degrees: positive curves
// right; 0 without spin.
double spin_axis_deg(double back_spin, double side_spin);

}  // namespace quellon_tool::bridge
