#include "shot_output.h"

#include <cstdio>

#include "json_writer.h"

namespace quellon_tool {

namespace {

using tools::JsonWriter;

void point(JsonWriter& j, const char* name, const T3DPoint& p) {
  const float xyz[3] = {p.X, p.Y, p.Z};
  j.numbers(name, xyz, 3);
}

void begin_shot(JsonWriter& j, int sequence, int generation) {
  j.begin_record(kShotSchemaVersion)
      .field("type", "shot")
      .field("sequence", sequence)
      .field("generation", generation);
}

}  // namespace

std::string shot_line(int sequence, const TFlightResults2& r) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "shot %d: ball %.1f m/s, launch %.1f deg up %.1f deg right, spin %.0f back %.0f side rpm, "
                "carry %.1f m, height %.1f m, flight %.2f s, total %.1f m, club %.1f m/s",
                sequence, r.LaunchSpeed, r.LaunchElevDeg, r.LaunchAzimDeg, r.BackspinRPM, r.SidespinRPM,
                r.CarryDistance, r.MaxHeight, r.FlightTime, r.TotalDistance, r.ClubheadSpeed);
  return buf;
}

std::string shot_line(int sequence, const TFlightResults& r) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "shot %d: ball %.1f m/s, launch %.1f deg up %.1f deg right, spin %.0f back %.0f side rpm, "
                "carry %.1f m, height %.1f m, flight %.2f s, club %.1f m/s",
                sequence, r.LaunchSpeed, r.VertAngle, r.HorzAngle, r.BackSpin, r.SideSpin, r.CarryDistance,
                r.MaxHeight, r.FlightTime, r.ClubheadSpeed);
  return buf;
}

std::string shot_json(int sequence, const TFlightResults2& r) {
  JsonWriter j;
  begin_shot(j, sequence, 2);
  j.key("ball").begin_object()
      .field("speed_mps", r.LaunchSpeed)
      .field("azimuth_deg", r.LaunchAzimDeg)
      .field("elevation_deg", r.LaunchElevDeg);
  point(j, "start_position_m", r.StartPosition);
  j.end_object();
  j.key("flight").begin_object()
      .field("carry_m", r.CarryDistance)
      .field("flight_time_s", r.FlightTime)
      .field("max_height_m", r.MaxHeight)
      .field("track_time_s", r.TrackTime)
      .field("total_distance_m", r.TotalDistance)
      .field("roll_distance_m", r.RollDistance);
  j.key("polynomial").begin_object();
  j.numbers("x", r.PolyX, 5).numbers("y", r.PolyY, 5).numbers("z", r.PolyZ, 5);
  j.end_object().end_object();
  j.key("landing").begin_object();
  point(j, "position_m", r.LandingPosition);
  point(j, "velocity_mps", r.LandingVelocity);
  point(j, "spin_rpm", r.LandingSpinRPM);
  point(j, "final_position_m", r.FinalPosition);
  j.end_object();
  j.key("spin").begin_object()
      .field("backspin_rpm", r.BackspinRPM)
      .field("sidespin_rpm", r.SidespinRPM)
      .field("riflespin_rpm", r.RiflespinRPM)
      .end_object();
  j.key("club").begin_object()
      .field("speed_mps", r.ClubheadSpeed)
      .field("speed_after_mps", r.ClubheadSpeedPost)
      .field("strike_direction_deg", r.ClubStrikeDirectionDeg)
      .field("attack_angle_deg", r.ClubAttackAngleDeg)
      .field("face_angle_deg", r.ClubFaceAngleDeg)
      .field("effective_loft_deg", r.ClubEffectiveLoftDeg)
      .field("swing_plane_tilt_deg", r.ClubSwingPlaneTiltDeg)
      .field("swing_plane_rotation_deg", r.ClubSwingPlaneRotationDeg)
      .end_object();
  j.end_object();
  return j.text();
}

std::string shot_json(int sequence, const TFlightResults& r) {
  JsonWriter j;
  begin_shot(j, sequence, 1);
  j.key("ball").begin_object()
      .field("speed_mps", r.LaunchSpeed)
      .field("azimuth_deg", r.HorzAngle)
      .field("elevation_deg", r.VertAngle)
      .end_object();
  j.key("flight").begin_object()
      .field("carry_m", r.CarryDistance)
      .field("flight_time_s", r.FlightTime)
      .field("max_height_m", r.MaxHeight);
  j.key("polynomial").begin_object();
  j.numbers("x", r.PolynomialTrajX, 5).numbers("y", r.PolynomialTrajY, 5).numbers("z", r.PolynomialTrajZ, 5);
  j.end_object().end_object();
  j.key("landing").begin_object()
      .field("lateral_offset_m", r.LateralOffset)
      .field("impact_azimuth_deg", r.ImpactHorzAngle)
      .field("impact_elevation_deg", r.ImpactVertAngle)
      .end_object();
  j.key("spin").begin_object()
      .field("backspin_rpm", r.BackSpin)
      .field("sidespin_rpm", r.SideSpin)
      .end_object();
  j.key("club").begin_object()
      .field("speed_mps", r.ClubheadSpeed)
      .field("strike_direction_deg", r.ClubStrikeDirection)
      .end_object();
  j.end_object();
  return j.text();
}

}  // namespace quellon_tool
