/*
 * Turns the radar's two generations of flight results into one LaunchData, mirroring the
 * horizontal angles and the side spin where the Orientation asks for it. The spin helpers derive
 * magnitude and axis from the components, so an axis computed from a flipped side spin is mirrored
 * too.
 */
#include "launch_data.h"

#include <cmath>

namespace quellon_tool::bridge {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

double signed_as(bool flip, double v) { return flip ? -v : v; }

}  // namespace

double total_spin_rpm(double back_spin, double side_spin) { return std::hypot(back_spin, side_spin); }

double spin_axis_deg(double back_spin, double side_spin) {
  // Keeps the axis at 0 for signed zeros too, where atan2 can give 180 degrees. With 3000 back and
  // 300 side the result is about 5.7 degrees.
  if (back_spin == 0 && side_spin == 0) return 0;
  return std::atan2(side_spin, back_spin) * kDegreesPerRadian;
}

LaunchData launch_data(const TFlightResults2& r, Orientation o) {
  LaunchData d;
  d.ball_speed_mps = r.LaunchSpeed;
  d.vertical_launch_deg = r.LaunchElevDeg;
  d.horizontal_launch_deg = signed_as(o.flip_azimuth, r.LaunchAzimDeg);
  d.back_spin_rpm = r.BackspinRPM;
  d.side_spin_rpm = signed_as(o.flip_side_spin, r.SidespinRPM);
  d.carry_m = r.CarryDistance;
  d.has_club = r.ClubheadSpeed > 0;
  d.has_club_angles = d.has_club;
  d.club_speed_mps = r.ClubheadSpeed;
  d.club_path_deg = signed_as(o.flip_azimuth, r.ClubStrikeDirectionDeg);
  d.attack_angle_deg = r.ClubAttackAngleDeg;
  d.face_to_target_deg = signed_as(o.flip_azimuth, r.ClubFaceAngleDeg);
  d.loft_deg = r.ClubEffectiveLoftDeg;
  return d;
}

// has_club_angles stays false here, so the zeros in attack angle, face and loft are defaults and
// not measurements.
LaunchData launch_data(const TFlightResults& r, Orientation o) {
  LaunchData d;
  d.ball_speed_mps = r.LaunchSpeed;
  d.vertical_launch_deg = r.VertAngle;
  d.horizontal_launch_deg = signed_as(o.flip_azimuth, r.HorzAngle);
  d.back_spin_rpm = r.BackSpin;
  d.side_spin_rpm = signed_as(o.flip_side_spin, r.SideSpin);
  d.carry_m = r.CarryDistance;
  d.has_club = r.ClubheadSpeed > 0;
  d.club_speed_mps = r.ClubheadSpeed;
  d.club_path_deg = signed_as(o.flip_azimuth, r.ClubStrikeDirection);
  return d;
}

}  // namespace quellon_tool::bridge
