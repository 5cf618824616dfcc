// Ball flight: drag and Magnus lift with decaying spin, integrated in small
// steps until the ball is back at launch height; the polynomials are a least
// squares fit of the flown positions.
#include <algorithm>
#include <cmath>

#include "sim/shot.h"
#include "sportdevice/radar_protocol.h"

namespace sd::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMass = 0.04593;     // kg
constexpr double kRadius = 0.021335;  // m
constexpr double kAirDensity = 1.225;
constexpr double kGravity = 9.81;
// Time constant of the exponential spin loss: after 6 s a factor of exp(-6/25) = 0.787 is left, so
// 2650 rpm has dropped to about 2085.
constexpr double kSpinDecay = 25.0;  // s
constexpr double kStep = 0.001;      // s
// Relative to the launch point, which is the origin of the flight: 2.5 m behind the ball and 0.3 m
// above it.
const Vec3 kRadarPosition{-2.5, 0.3, 0.0};

double rad(double deg) { return deg * kPi / 180.0; }
double deg(double r) { return r * 180.0 / kPi; }

struct Sample {
  double t;
  Vec3 p, v;
};

// Solves the 5x5 normal equations of a polynomial fit on s = t / T.
std::array<double, 5> fit(const std::vector<Sample>& s, double Vec3::*axis, double T) {
  // Augmented matrix: entry r, c sums s^(r+c) over the samples and column 5 sums s^r times the
  // position. The highest power needed is 4 + 4 = 8, hence nine entries in pw.
  double a[5][6] = {};
  for (const Sample& e : s) {
    double pw[9];
    pw[0] = 1.0;
    // Scaling time to 0..1 keeps the sums comparable in size. With plain seconds a 6 s flight
    // would mix 1 with 6^8 = 1679616 in one matrix and lose precision. T must not be zero.
    const double x = e.t / T;
    for (int i = 1; i < 9; ++i) pw[i] = pw[i - 1] * x;
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) a[r][c] += pw[r + c];
      a[r][5] += pw[r] * (e.p.*axis);
    }
  }
  // Gauss-Jordan elimination. Swapping in the row with the largest entry limits rounding error,
  // and clearing the column above and below the pivot leaves each unknown readable from its own
  // row.
  for (int col = 0; col < 5; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 5; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    for (int c = 0; c < 6; ++c) std::swap(a[col][c], a[pivot][c]);
    for (int r = 0; r < 5; ++r) {
      if (r == col || a[col][col] == 0.0) continue;
      const double f = a[r][col] / a[col][col];
      for (int c = col; c < 6; ++c) a[r][c] -= f * a[col][c];
    }
  }
  std::array<double, 5> coef{};
  double scale = 1.0;
  // Converts back from s to seconds by dividing coefficient i by T^i: for T = 6 the cubic one is
  // divided by 216. A zero pivot yields a coefficient of 0.
  for (int i = 0; i < 5; ++i) {
    coef[static_cast<std::size_t>(i)] = (a[i][i] != 0.0 ? a[i][5] / a[i][i] : 0.0) / scale;
    scale *= T;
  }
  return coef;
}

// Samples lie kStep apart starting at t = 0, so a time divided by kStep is an index into the
// result; complete_shot relies on this. At least two samples are returned, and 15 s bounds the
// flight if the ball has not come down.
std::vector<Sample> fly(const Shot& shot, double& max_height, Vec3& landing_spin) {
  const double area = kPi * kRadius * kRadius;
  // Gathers the constant part of force over mass, about 0.0191 per metre. For the built-in driver
  // at launch (73.5 m/s, drag coefficient about 0.224) drag decelerates the ball by roughly 23
  // m/s².
  const double k = 0.5 * kAirDensity * area / kMass;
  Vec3 p{};
  const double v0 = shot.ball_speed;
  Vec3 v{v0 * std::cos(rad(shot.launch_elev)) * std::cos(rad(shot.launch_azim)),
         v0 * std::sin(rad(shot.launch_elev)),
         v0 * std::cos(rad(shot.launch_elev)) * std::sin(rad(shot.launch_azim))};
  // Spin vector (rad/s): backspin about +Z lifts, positive sidespin curves to +Z.
  const double w_back = shot.backspin * 2.0 * kPi / 60.0;
  const double w_side = shot.sidespin * 2.0 * kPi / 60.0;
  std::vector<Sample> out;
  max_height = 0;
  double t = 0;
  double decay = 1.0;
  while (t < 15.0) {
    out.push_back({t, p, v});
    const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Riflespin is left out of the aerodynamics and only decays. The minus sign makes positive
    // sidespin push towards +Z, since the z part of w x v is then w_side times v.x.
    const Vec3 w{0.0, -w_side * decay, w_back * decay};
    const double wmag = std::sqrt(w.y * w.y + w.z * w.z);
    const double spin_factor = speed > 0 ? kRadius * wmag / speed : 0;
    const double cd = 0.2 + 0.3 * spin_factor;
    // Lift grows with the ratio of surface speed to ball speed and stops growing at 0.32, reached
    // at a ratio of 0.26.
    const double cl = std::min(0.32, 0.06 + 1.0 * spin_factor);
    Vec3 c{w.y * v.z - w.z * v.y, w.z * v.x - w.x * v.z, w.x * v.y - w.y * v.x};  // w x v
    const double cmag = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    Vec3 acc{-k * cd * speed * v.x, -kGravity - k * cd * speed * v.y, -k * cd * speed * v.z};
    if (cmag > 0) {
      // Dividing by cmag reduces w x v to a direction, so the lift has size k * cl * speed².
      // Without spin cmag is 0 and the division must be avoided.
      const double lift = k * cl * speed * speed / cmag;
      acc.x += lift * c.x;
      acc.y += lift * c.y;
      acc.z += lift * c.z;
    }
    // Velocity is advanced first and the position then uses the new velocity; swapping the two
    // would change the integration scheme and every computed distance slightly.
    v.x += acc.x * kStep;
    v.y += acc.y * kStep;
    v.z += acc.z * kStep;
    p.x += v.x * kStep;
    p.y += v.y * kStep;
    p.z += v.z * kStep;
    t += kStep;
    decay = std::exp(-t / kSpinDecay);
    max_height = std::max(max_height, p.y);
    if (p.y < 0 && v.y < 0) {
      out.push_back({t, p, v});
      break;
    }
  }
  landing_spin = {shot.backspin * decay, shot.sidespin * decay, shot.riflespin * decay};
  return out;
}

// Radial speed is the velocity projected on the line from radar to ball, positive when moving
// away. At launch that line is (2.5, -0.3, 0), which gives an elevation of about -6.8 degrees.
TrackPoint seen_from_radar(const Sample& s) {
  const Vec3 d{s.p.x - kRadarPosition.x, s.p.y - kRadarPosition.y, s.p.z - kRadarPosition.z};
  const double range = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  TrackPoint tp;
  tp.time = s.t;
  tp.azim_deg = deg(std::atan2(d.z, d.x));
  tp.elev_deg = deg(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
  tp.radial_speed = range > 0 ? (s.v.x * d.x + s.v.y * d.y + s.v.z * d.z) / range : 0;
  return tp;
}

}  // namespace

// The order of the steps matters: total_distance adds the final carry and roll, and final_position
// stretches the final landing_position, so given values carry through to those derived from them.
void complete_shot(Shot& shot, int track_points) {
  double max_height = 0;
  Vec3 landing_spin;
  const std::vector<Sample> flight = fly(shot, max_height, landing_spin);
  const Sample& land = flight.back();
  const double T = land.t;
  auto keep_or = [](double& field, double value) {
    if (field == 0.0) field = value;
  };
  // Uses the drag formula of fly() with backspin alone; 2650 rpm at 73.5 m/s gives about 0.224.
  // The result describes the shot and is not fed back into the flight.
  keep_or(shot.drag_coef, 0.2 + 0.3 * (kRadius * shot.backspin * 2.0 * kPi / 60.0) /
                                     std::max(shot.ball_speed, 1.0));
  keep_or(shot.flight_time, T);
  keep_or(shot.carry, std::sqrt(land.p.x * land.p.x + land.p.z * land.p.z));
  keep_or(shot.max_height, max_height);
  keep_or(shot.lateral, land.p.z);
  // The last sample lies slightly below launch height, so Y is set to exactly 0.
  if (shot.landing_position.x == 0.0) shot.landing_position = {land.p.x, 0.0, land.p.z};
  if (shot.landing_velocity.x == 0.0) shot.landing_velocity = land.v;
  if (shot.landing_spin.x == 0.0) shot.landing_spin = landing_spin;
  const double horizontal = std::sqrt(land.v.x * land.v.x + land.v.z * land.v.z);
  // Backspin shortens the roll: the factor is 1.07 at 2650 rpm and reaches zero at 8000, so the
  // wedge's 9300 rpm gives no roll.
  keep_or(shot.roll, std::max(0.0, horizontal * (1.6 - shot.backspin / 5000.0)));
  keep_or(shot.total_distance, shot.carry + shot.roll);
  if (shot.final_position.x == 0.0) {
    // Extends the landing point along its own line from the tee: carry 200 and total 220 scale it
    // by 1.1.
    const double f = shot.carry > 0 ? shot.total_distance / shot.carry : 1.0;
    shot.final_position = {shot.landing_position.x * f, 0.0, shot.landing_position.z * f};
  }
  if (shot.poly_x == std::array<double, 5>{}) {
    shot.poly_x = fit(flight, &Vec3::x, T);
    shot.poly_y = fit(flight, &Vec3::y, T);
    shot.poly_z = fit(flight, &Vec3::z, T);
  }
  if (shot.track.empty() && track_points > 0) {
    // The radar tracks the first part of the flight.
    const double tracked = std::min(T, 2.0);
    for (int i = 0; i < track_points; ++i) {
      // Counting from i + 1 skips the instant of launch and ends exactly on the tracked time: 24
      // points over 2 s lie at 0.083, 0.167, up to 2.0 s.
      const double t = tracked * (i + 1) / track_points;
      const auto idx = std::min(flight.size() - 1, static_cast<std::size_t>(t / kStep));
      shot.track.push_back(seen_from_radar(flight[idx]));
    }
  }
}

// Built and flown on the first call, then kept for the rest of the program, so pointers from
// find_builtin_shot stay valid.
const std::vector<Shot>& builtin_shots() {
  static const std::vector<Shot> shots = [] {
    std::vector<Shot> v;
    // In all three shots sidespin opposes the launch direction: this one starts 1.2 degrees to the
    // right and curves back to the left.
    Shot driver;
    driver.name = "driver";
    driver.club_type = CT_DRIVER;
    driver.ball_speed = 73.5;
    driver.launch_azim = 1.2;
    driver.launch_elev = 11.0;
    driver.backspin = 2650;
    driver.sidespin = -320;
    driver.riflespin = 40;
    driver.club_speed = 49.2;
    driver.club_speed_post = 36.8;
    driver.club_path = 0.8;
    driver.attack_angle = 2.1;
    driver.face_angle = 1.5;
    driver.effective_loft = 13.2;
    driver.swing_plane_tilt = 48.0;
    driver.swing_plane_rotation = 2.5;
    v.push_back(driver);

    Shot iron;
    iron.name = "7-iron";
    iron.club_type = CT_7_IRON;
    iron.ball_speed = 53.6;
    iron.launch_azim = -0.8;
    iron.launch_elev = 16.3;
    iron.backspin = 7000;
    iron.sidespin = 450;
    iron.riflespin = -60;
    iron.club_speed = 40.2;
    iron.club_speed_post = 29.5;
    iron.club_path = -1.4;
    iron.attack_angle = -4.3;
    iron.face_angle = -0.9;
    iron.effective_loft = 21.5;
    iron.swing_plane_tilt = 60.0;
    iron.swing_plane_rotation = -1.8;
    v.push_back(iron);

    Shot wedge;
    wedge.name = "wedge";
    wedge.club_type = CT_PITCHING_WEDGE;
    wedge.ball_speed = 45.6;
    wedge.launch_azim = 0.4;
    wedge.launch_elev = 24.2;
    wedge.backspin = 9300;
    wedge.sidespin = -150;
    wedge.riflespin = 20;
    wedge.club_speed = 37.1;
    wedge.club_speed_post = 28.2;
    wedge.club_path = 0.3;
    wedge.attack_angle = -5.0;
    wedge.face_angle = 0.6;
    wedge.effective_loft = 31.0;
    wedge.swing_plane_tilt = 62.0;
    wedge.swing_plane_rotation = 0.5;
    v.push_back(wedge);

    for (Shot& s : v) complete_shot(s);
    return v;
  }();
  return shots;
}

// The match is exact, including case.
const Shot* find_builtin_shot(const std::string& name) {
  for (const Shot& s : builtin_shots())
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace sd::sim
