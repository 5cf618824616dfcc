/*
 * Turns a flight result of either generation into one line of text or one JSON record. Both
 * shot_line() overloads pick out their fields and leave the wording to line(), so the two
 * generations read alike. Both shot_json() overloads start with begin_shot(), which leaves the
 * record open, then add nested groups and close the record before taking the text. Nothing is kept
 * between calls; the sequence number comes from the caller.
 */
#include "shot_output.h"

#include <cmath>
#include <cstdio>

#include "json_writer.h"

namespace quellon_tool {

namespace {

using tools::JsonWriter;

// Gathers the coordinates in an array because the writer takes a pointer and a count; the order in
// the output is X, Y, Z.
void point(JsonWriter& j, const char* name, const T3DPoint& p) {
  const float xyz[3] = {p.X, p.Y, p.Z};
  j.numbers(name, xyz, 3);
}

// Leaves the record open, so each caller has to finish with one end_object() of its own.
void begin_shot(JsonWriter& j, int sequence, int generation) {
  j.begin_record(kShotSchemaVersion)
      .field("type", "shot")
      .field("sequence", sequence)
      .field("generation", generation);
}

// Angles and spins as words: the sign says the side ("0.80 deg left", never
// "-0.80 deg right"). Azimuth and side spin are positive to the right, the
// elevation positive up.
std::string side(double value, const char* unit, int decimals) {
  char buf[64];
  // The side comes from the unrounded value, so -0.001 with two decimals reads "0.00 deg left".
  // Exactly zero names no side.
  const char* where = value > 0 ? " right" : value < 0 ? " left" : "";
  std::snprintf(buf, sizeof buf, "%.*f %s%s", decimals, std::fabs(value), unit, where);
  return buf;
}

// An elevation of 12.34 and an azimuth of -0.8 give "12.3 deg up, 0.80 deg left". Zero elevation
// counts as up.
std::string launch_text(double elevation, double azimuth) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f deg %s", std::fabs(elevation), elevation < 0 ? "down" : "up");
  return std::string(buf) + ", " + side(azimuth, "deg", 2);
}

// `total` is a finished piece of text that follows the flight time directly, so it brings its own
// leading comma or is empty. The many doubles in a row are easy to swap without a compiler error:
// elevation comes before azimuth, backspin before sidespin.
std::string line(int sequence, double speed, double elevation, double azimuth, double backspin, double sidespin,
                 double carry, double height, double flight, const char* total, double club) {
  char buf[512];
  // The strings behind the c_str() calls live until this statement ends, which is long enough for
  // the formatting. Text beyond the buffer would be cut, not overrun.
  std::snprintf(buf, sizeof buf,
                "shot %d: ball %.1f m/s, launch %s, spin %.0f rpm back, side %s, carry %.1f m, height %.1f m, "
                "flight %.2f s%s, club %.1f m/s",
                sequence, speed, launch_text(elevation, azimuth).c_str(), backspin, side(sidespin, "rpm", 0).c_str(),
                carry, height, flight, total, club);
  return buf;
}

}  // namespace

std::string shot_line(int sequence, const TFlightResults2& r) {
  char total[48];
  // A distance of 182.5 gives ", total 182.5 m".
  std::snprintf(total, sizeof total, ", total %.1f m", r.TotalDistance);
  return line(sequence, r.LaunchSpeed, r.LaunchElevDeg, r.LaunchAzimDeg, r.BackspinRPM, r.SidespinRPM,
              r.CarryDistance, r.MaxHeight, r.FlightTime, total, r.ClubheadSpeed);
}

std::string shot_line(int sequence, const TFlightResults& r) {
  // VertAngle takes the place of the elevation and HorzAngle that of the azimuth. The empty string
  // leaves the total out of the line instead of showing a zero.
  return line(sequence, r.LaunchSpeed, r.VertAngle, r.HorzAngle, r.BackSpin, r.SideSpin, r.CarryDistance,
              r.MaxHeight, r.FlightTime, "", r.ClubheadSpeed);
}

// Each begin_object() needs its end_object() at the right depth, since the nesting of the output
// follows from the order of these calls alone.
std::string shot_json(int sequence, const TFlightResults2& r) {
  JsonWriter j;
  begin_shot(j, sequence, 2);
  j.key("ball").begin_object()
      .field("speed_mps", r.LaunchSpeed)
      .field("azimuth_deg", r.LaunchAzimDeg)
      .field("elevation_deg", r.LaunchElevDeg);
  // point() is a free function, so the chain of calls stops here and the "ball" object stays open
  // until the next line.
  point(j, "start_position_m", r.StartPosition);
  j.end_object();
  j.key("flight").begin_object()
      .field("carry_m", r.CarryDistance)
      .field("flight_time_s", r.FlightTime)
      .field("max_height_m", r.MaxHeight)
      .field("track_time_s", r.TrackTime)
      .field("total_distance_m", r.TotalDistance)
      .field("roll_distance_m", r.RollDistance);
  // Opened inside "flight", which has not been closed yet.
  j.key("polynomial").begin_object();
  j.numbers("x", r.PolyX, 5).numbers("y", r.PolyY, 5).numbers("z", r.PolyZ, 5);
  // The first call closes "polynomial", the second "flight".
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
  // Closes the record that begin_shot() opened; the text is complete just after this.
  j.end_object();
  return j.text();
}

// Values that both generations have use the same keys, such as "speed_mps" and "carry_m", so a
// reader can treat them alike. What this record does not supply is left out, not written as zero,
// and "generation" tells the two apart.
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
  // Five coefficients per axis, in the order of the record, under the same keys as for generation
  // 2.
  j.numbers("x", r.PolynomialTrajX, 5).numbers("y", r.PolynomialTrajY, 5).numbers("z", r.PolynomialTrajZ, 5);
  j.end_object().end_object();
  // Here the landing is one sideways offset and two angles; generation 2 writes position, velocity
  // and spin vectors under the same "landing" key, so readers have to check the generation first.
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
