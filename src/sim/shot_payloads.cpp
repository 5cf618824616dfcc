/*
 * Builds the device messages that describe one Shot. Each builder makes an empty message for its
 * type, attaches a PayloadWriter and appends fields one after another, so the order of the calls
 * is the payload layout and a missing or extra call shifts everything behind it. Physical values
 * are written with a decimal scale, and where the scale itself is part of the payload it goes
 * ahead of the values that use it. The shot should have been through complete_shot first, since
 * flight values and track are taken as they stand.
 */
#include "sim/shot_payloads.h"

#include <algorithm>
#include <cmath>

#include "sim/payload_writer.h"

namespace sd::sim {

namespace {

// Writes the constant term first. At this scale a coefficient of 4.9 travels as 49000, and a
// signed 24-bit field has room for magnitudes up to about 838.
void put_poly(PayloadWriter& w, const std::array<double, 5>& c) {
  for (double v : c) w.scaled24(v, kCoefScale);
}

// The ball's position at launch, seen from the radar (the tee is the origin).
constexpr double kTeeHeight = 0.02;

}  // namespace

// Made up of 52 fields of three bytes, which gives the 156 bytes of this form; use that count to
// check any change to the list.
TRadarMessage dist_results2_message(const Shot& s, std::uint32_t total) {
  TRadarMessage m = device_message(ID_DSP, MSG_DIST_RESULTS2);
  PayloadWriter w(m);
  w.i24(static_cast<std::int32_t>(total));
  // The 2 s limit matches the part of the flight for which complete_shot makes track points.
  w.scaled24(std::min(s.flight_time, 2.0), 1000);  // TrackTime
  w.scaled24(0.0, 1000);                           // StartPosition
  w.scaled24(kTeeHeight, 1000);
  w.scaled24(0.0, 1000);
  w.scaled24(s.ball_speed, 1000);
  w.scaled24(s.launch_azim, 1000);
  w.scaled24(s.launch_elev, 1000);
  w.scaled24(s.carry, 1000);
  w.scaled24(s.flight_time, 1000);
  w.scaled24(s.max_height, 1000);
  for (double v : {s.landing_position.x, s.landing_position.y, s.landing_position.z}) w.scaled24(v, 1000);
  // Spin goes out in whole rpm, unlike the lengths, speeds and angles around it, which carry three
  // decimals.
  for (double v : {s.backspin, s.sidespin, s.riflespin}) w.scaled24(v, 1);
  for (double v : {s.landing_spin.x, s.landing_spin.y, s.landing_spin.z}) w.scaled24(v, 1);
  for (double v : {s.landing_velocity.x, s.landing_velocity.y, s.landing_velocity.z}) w.scaled24(v, 1000);
  w.scaled24(s.total_distance, 1000);
  w.scaled24(s.roll, 1000);
  for (double v : {s.final_position.x, s.final_position.y, s.final_position.z}) w.scaled24(v, 1000);
  w.scaled24(s.club_speed, 1000);
  w.scaled24(s.club_path, 1000);
  w.scaled24(s.attack_angle, 1000);
  w.scaled24(s.club_speed_post, 1000);
  w.scaled24(s.swing_plane_tilt, 1000);
  w.scaled24(s.swing_plane_rotation, 1000);
  w.scaled24(s.effective_loft, 1000);
  w.scaled24(s.face_angle, 1000);
  // Sent ahead of the coefficients so that the receiver can divide them back.
  w.i24(kCoefScale);
  put_poly(w, s.poly_x);
  put_poly(w, s.poly_y);
  put_poly(w, s.poly_z);
  return m;
}

// The older form holds 31 three-byte fields, 93 bytes in total. It has no landing vectors, and
// several slots carry a quantity other than their name suggests, as noted beside them.
TRadarMessage dist_results_message(const Shot& s, std::uint32_t total) {
  TRadarMessage m = device_message(ID_DSP, MSG_DIST_RESULTS);
  PayloadWriter w(m);
  w.i24(static_cast<std::int32_t>(total));
  w.scaled24(s.club_speed, 1000);
  w.scaled24(s.ball_speed, 1000);
  w.scaled24(s.flight_time, 1000);
  w.scaled24(s.carry, 1000);
  w.scaled24(s.max_height, 1000);
  w.scaled24(s.lateral, 1000);
  w.scaled24(s.launch_elev, 1000);
  w.scaled24(s.launch_azim, 1000);
  w.scaled24(s.attack_angle, 1000);  // Acceleration: the impact's vertical angle
  w.scaled24(s.drag_coef, 1000);
  w.scaled24(s.backspin, 1);          // Lift
  w.scaled24(s.sidespin, 1);
  w.scaled24(s.face_angle, 1000);     // CurveOffset: the impact's horizontal angle
  // For the 7-iron's path of -1.4 degrees this is -0.031, sent as -31.
  w.scaled24(s.club_path / 45.0, 1000);  // ClubStrikeDir, in units of 45 degrees
  w.i24(kCoefScale);
  put_poly(w, s.poly_x);
  put_poly(w, s.poly_y);
  put_poly(w, s.poly_z);
  return m;
}

// Apart from the expected launch angles and the first track point, the 27 fields are fixed
// settings that do not depend on the shot.
TRadarMessage track_header_message(const Shot& s) {
  TRadarMessage m = device_message(ID_DSP, MSG_SAMPLE_INFO);
  PayloadWriter w(m);
  w.i24(16384);          // NumSamples
  w.i24(6);              // NumChannels
  // A scale of 10 keeps the half hertz: 39062.5 travels as 390625.
  w.scaled24(39062.5, 10);  // SampleFreq, Hz
  w.i24(24125);          // AntennaFreq, MHz
  w.i24(90);             // MaxVel
  w.i24(40000);          // ADclock
  w.i24(12);             // ProcMinIndex
  w.i24(1000);           // ProcMaxIndex
  w.i24(8);              // ProcSNR
  w.i24(40);             // ProcMinPeak
  w.scaled24(1.0, 1000);    // ScaleAzim
  w.scaled24(1.0, 1000);    // ScaleElev
  w.i24(16);             // RegressLen
  w.i24(100);            // Ball2ClubScale
  w.i24(2);              // SkipBlocks
  w.i24(10);             // MinProcVel
  w.i24(4);              // Contig
  w.i24(30);             // Gain
  w.scaled24(0.0, 100);  // Angle
  w.i24(2048);           // PreBufferLen
  w.scaled24(31.5, 10);  // Temperature
  w.scaled24(s.launch_azim, 100);  // ExpectedAzim
  w.scaled24(s.launch_elev, 100);  // ExpectedElev
  // Calling front() on an empty track would be undefined, so a shot without one reports zero
  // angles.
  const TrackPoint first = s.track.empty() ? TrackPoint{} : s.track.front();
  w.scaled24(first.azim_deg, 100);
  w.scaled24(first.elev_deg, 100);
  w.scaled24(2.5, 1000);         // StartOffset
  w.scaled24(kTeeHeight, 1000);  // StartHeight
  return m;
}

TRadarMessage track_block_message(const Shot& s, int first, int count) {
  TRadarMessage m = device_message(ID_DSP, MSG_GET_PRC);
  PayloadWriter w(m);
  const int total = static_cast<int>(s.track.size());
  // The block is numbered as asked; past the end of the track it holds no
  // points (a legacy host always asks for 80 points, whatever the shot had).
  first = std::clamp(first, 0, 0xFFFF);
  // With 24 points, asking for 8 from 20 gives 4, and asking from 80 gives none. The inner max
  // keeps the upper bound from going negative, which clamp does not allow, and the result keeps
  // the loop below inside the track.
  count = std::clamp(count, 0, std::min(MAX_PRC_BLOCKS, std::max(0, total - first)));
  // The block number is split high byte first: 300 goes out as 1 and 44.
  w.u8(static_cast<std::uint32_t>(first) >> 8);
  w.u8(static_cast<std::uint32_t>(first) & 0xFF);
  w.u8(static_cast<std::uint32_t>(count));
  for (int i = first; i < first + count; ++i) {
    const TrackPoint& p = s.track[static_cast<std::size_t>(i)];
    // Derived from the index in the whole track, not in the block, so the made-up sample positions
    // continue across blocks: point 3 gets 136 and a BufIndex of 136 * 64 = 8704.
    const int n = 40 + 32 * i;
    w.i16(n);                                   // n
    w.i16(static_cast<std::int32_t>(std::lround(p.radial_speed * 10.0)));  // FFTindex
    w.i24(50000 - 1200 * i);                    // PeakVal
    // Integer division lowers the value by one for every second point: points 2 and 3 both get 29.
    w.i16(30 - i / 2);                          // PeakSNR
    w.u8(0);                                    // Flags
    w.i24(n * 64);                              // BufIndex
    // Time has a finer scale than the other fields, 10 microseconds per unit, so the first point
    // of a 24-point track at 0.0833 s becomes about 8333.
    w.scaled24(p.time, 100000);
    w.scaled16(p.azim_deg, 100);
    w.scaled16(p.elev_deg, 100);
    w.scaled24(p.radial_speed, 100);
  }
  return m;
}

// A 24-point track gives blocks numbered 0, 8 and 16. The full block size can be requested each
// time because track_block_message trims the last one; an empty track gives no messages.
std::vector<TRadarMessage> track_block_messages(const Shot& s) {
  std::vector<TRadarMessage> out;
  const int total = static_cast<int>(s.track.size());
  for (int first = 0; first < total; first += MAX_PRC_BLOCKS) out.push_back(track_block_message(s, first, MAX_PRC_BLOCKS));
  return out;
}

// One single byte and 55 three-byte fields make up the 166 bytes.
TRadarMessage club_results_message(const Shot& s) {
  TRadarMessage m = device_message(ID_DSP, MSG_CLUB_RESULTS);
  PayloadWriter w(m);
  w.u8(18);  // NumClubPrcPoints
  w.i24(0);  // Flags
  w.scaled24(s.club_speed, 100);
  w.scaled24(s.club_speed_post, 100);
  w.scaled24(s.club_path, 100);
  w.scaled24(s.attack_angle, 100);
  w.scaled24(s.face_angle, 100);
  w.scaled24(s.effective_loft, 100);
  // Ball speed over club speed: 73.5 / 49.2 = 1.494 for the driver, sent as 1494. A shot without
  // club speed gets 0 instead of a division by zero.
  w.scaled24(s.club_speed > 0 ? s.ball_speed / s.club_speed : 0.0, 1000);  // SmashFactor
  w.scaled24(0.82, 1000);  // DCOR
  w.scaled24(s.launch_azim, 100);
  w.scaled24(s.launch_elev, 100);
  w.scaled24(s.club_path, 100);
  w.scaled24(s.attack_angle, 100);
  w.scaled24(2.5, 1000);
  w.scaled24(kTeeHeight, 1000);
  const std::int32_t scale = 1000;
  w.i24(scale);
  // Twelve fit triples (prefit/postfit of speed, X, Y, Z, Y against X, Z against X).
  const double triples[12][3] = {
      {s.club_speed, 120.0, -900.0}, {s.club_speed_post, -40.0, 150.0}, {-0.2, s.club_speed, 0.0},
      {0.0, s.club_speed_post, 0.0}, {0.0, 0.0, 0.0},                   {0.0, 0.0, 0.0},
      {0.0, s.club_path / 57.3, 0.0}, {0.0, s.club_path / 57.3, 0.0},  {0.0, s.attack_angle / 57.3, 0.0},
      {0.0, s.attack_angle / 57.3, 0.0}, {0.0, s.club_path / 57.3, 0.0}, {0.0, s.club_path / 57.3, 0.0}};
  // Sent row by row with the scale announced above. Dividing by 57.3 turns degrees into radians,
  // which for such small angles serve as slopes: a path of 0.8 degrees becomes 0.014.
  for (const auto& t : triples)
    for (double v : t) w.scaled24(v, scale);
  w.scaled24(-12.0, 100);  // PreClubTime
  w.scaled24(4.0, 100);    // PostClubTime
  w.scaled24(0.35, 100);   // ClubToBallOffset
  return m;
}

TRadarMessage speed_profile_message(const Shot& s) {
  TRadarMessage m = device_message(ID_DSP, MSG_CLUB_SPEED_PROFILE);
  PayloadWriter w(m);
  // These counts go into the payload and also bound the loops below, so the receiver finds as many
  // speeds as it was told.
  constexpr int kPre = 12, kPost = 6;
  constexpr std::int32_t kMultiplier = 100;
  w.u8(1);  // Version
  w.u8(kPre);
  w.u8(kPost);
  w.i24(kMultiplier);
  w.f40(0.0005f);  // seconds per step
  // Rises evenly from 70 % to 100 % of club speed; dividing by kPre - 1 makes the last of the
  // twelve values the full speed, so 49.2 m/s starts at 34.44. Because 0.3 * i is a double, no
  // integer division occurs.
  for (int i = 0; i < kPre; ++i) w.scaled16(s.club_speed * (0.7 + 0.3 * i / (kPre - 1)), kMultiplier);
  // Falls by 2 % of the post-impact speed per step, ending at 90 %: 36.8 m/s goes down to 33.12.
  for (int j = 0; j < kPost; ++j) w.scaled16(s.club_speed_post * (1.0 - 0.02 * j), kMultiplier);
  return m;
}

TRadarMessage spin_table_message(const Shot& s) {
  TRadarMessage m = device_message(ID_DSP, MSG_FMSPIN_RESULT);
  PayloadWriter w(m);
  // Four groups of three seven-byte entries give 84 bytes. For 2650 rpm the first group holds
  // 2650, 2650 and 3975, and the first entry rises by 15 with each further group. Peak and SNR
  // drop along both loops, from 0.9 and 24 to 0.15 and 9.
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < 3; ++i) {
      const double rpm = i == 0 ? s.backspin + 15.0 * c : s.backspin * (i + 1) * 0.5;
      // Negative backspin is reported as 0 rpm.
      w.i16(static_cast<std::int32_t>(std::lround(std::max(rpm, 0.0))));
      w.scaled24(0.9 - 0.3 * i - 0.05 * c, 10000);  // peak
      w.i16(24 - 6 * i - c);                         // SNR
    }
  }
  return m;
}

}  // namespace sd::sim
