/*
 * Builds the two Open Connect messages as JSON text from a LaunchData or from the bridge's state
 * alone. Both open with the same header fields and close with the same options block, so a
 * receiver can tell a shot from a heartbeat by the flags.
 */
#include "open_connect_format.h"

#include "json_writer.h"

namespace quellon_tool::bridge {

namespace {

using tools::JsonWriter;

// Leaves the outer object open; the caller adds its parts and must call end_object() before it
// takes the text.
void begin(JsonWriter& j, const std::string& device_id, int shot_number) {
  j.begin_object()
      .field("DeviceID", device_id)
      .field("Units", "Yards")
      .field("ShotNumber", shot_number)
      .field("APIversion", "1");
}

// `ball` also sets LaunchMonitorBallDetected, so a heartbeat reports no ball even when `ready` is
// true.
void options(JsonWriter& j, bool ball, bool club, bool ready, bool heartbeat) {
  j.key("ShotDataOptions").begin_object()
      .field("ContainsBallData", ball)
      .field("ContainsClubData", club)
      .field("LaunchMonitorIsReady", ready)
      .field("LaunchMonitorBallDetected", ball)
      .field("IsHeartBeat", heartbeat)
      .end_object();
}

}  // namespace

std::string open_connect_shot(const std::string& device_id, int shot_number, const LaunchData& s, bool ready) {
  JsonWriter j;
  begin(j, device_id, shot_number);
  // The radar's metric values are converted here: 44.704 m/s becomes 100 mph and 91.44 m becomes
  // 100 yards.
  j.key("BallData").begin_object()
      .field("Speed", mph(s.ball_speed_mps))
      .field("SpinAxis", spin_axis_deg(s.back_spin_rpm, s.side_spin_rpm))
      .field("TotalSpin", total_spin_rpm(s.back_spin_rpm, s.side_spin_rpm))
      .field("BackSpin", s.back_spin_rpm)
      .field("SideSpin", s.side_spin_rpm)
      .field("HLA", s.horizontal_launch_deg)
      .field("VLA", s.vertical_launch_deg)
      .field("CarryDistance", yards(s.carry_m))
      .end_object();
  if (s.has_club) {
    j.key("ClubData").begin_object().field("Speed", mph(s.club_speed_mps));
    if (s.has_club_angles) {
      j.field("AngleOfAttack", s.attack_angle_deg)
          .field("FaceToTarget", s.face_to_target_deg)
          .field("Path", s.club_path_deg)
          .field("Loft", s.loft_deg);
    } else {
      j.field("Path", s.club_path_deg);  // first-generation results carry the club's direction only
    }
    j.end_object();
  }
  // ContainsClubData follows the same flag that decided whether ClubData was written, so the two
  // cannot disagree.
  options(j, true, s.has_club, ready, false);
  j.end_object();
  return j.text();
}

std::string open_connect_heartbeat(const std::string& device_id, int last_shot_number, bool ready) {
  JsonWriter j;
  begin(j, device_id, last_shot_number);
  options(j, false, false, ready, true);
  j.end_object();
  return j.text();
}

}  // namespace quellon_tool::bridge
