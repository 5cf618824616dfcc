/*
 * Checks how flight results from the radar library become the bridge's own launch data. The unit
 * and spin helpers are tested against known values first, then launch_data() with both generations
 * of result records. The cases cover mirrored mountings and results with no club or only part of
 * the club values.
 */
#include "launch_data.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace quellon_tool::bridge;

// By definition 0.44704 m/s is one mile per hour and 0.9144 m is one yard, hence the comparison
// for exactly 1.
TEST(LaunchData, UnitConversions) {
  EXPECT_DOUBLE_EQ(mph(0.44704), 1.0);
  EXPECT_NEAR(mph(70.0), 156.5855, 1e-4);
  EXPECT_DOUBLE_EQ(yards(0.9144), 1.0);
  EXPECT_NEAR(yards(200.0), 218.7227, 1e-4);
}

// Spin axis and total spin for each quadrant, against the linear rule
// (side / back x 45) that gives 45 deg where the axis is 26.6 deg.
TEST(LaunchData, SpinAxisAndTotalSpin) {
  // No spin at all must give 0, not a division by zero. Pure side spin gives 90 deg, and negative
  // back spin without side spin gives 180, which an arctangent of the plain quotient could not
  // tell from 0.
  struct Case {
    double back, side, axis, total;
  } cases[] = {
      {3000, 0, 0, 3000},
      {0, 0, 0, 0},
      {3000, 3000, 45, 4242.6407},
      {3000, -3000, -45, 4242.6407},
      {4000, 2000, 26.5651, 4472.1360},
      {2650, -320, -6.8854, 2669.2508},
      {0, 1500, 90, 1500},
      {-1000, 0, 180, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(spin_axis_deg(c.back, c.side), c.axis, 1e-4) << c.back << " " << c.side;
    EXPECT_NEAR(total_spin_rpm(c.back, c.side), c.total, 1e-4) << c.back << " " << c.side;
  }
}

// A complete record with a club; tests change single fields to get their case.
TFlightResults2 second_generation() {
  TFlightResults2 r{};
  r.LaunchSpeed = 70.0f;
  r.LaunchAzimDeg = 2.5f;
  r.LaunchElevDeg = 12.0f;
  r.BackspinRPM = 3000;
  r.SidespinRPM = 500;
  r.CarryDistance = 200.0f;
  r.ClubheadSpeed = 47.0f;
  r.ClubStrikeDirectionDeg = 1.5f;
  r.ClubAttackAngleDeg = -2.0f;
  r.ClubFaceAngleDeg = 0.75f;
  r.ClubEffectiveLoftDeg = 14.0f;
  return r;
}

// The first orientation flag negates the horizontal angles: launch direction, club path and face.
// The second negates side spin alone. All four combinations run, so a flag that touched the
// other's fields would fail.
TEST(LaunchData, SecondGenerationFieldsAndFlips) {
  struct Case {
    Orientation o;
    double sign_azimuth, sign_side;
  } cases[] = {{{false, false}, 1, 1}, {{true, false}, -1, 1}, {{false, true}, 1, -1}, {{true, true}, -1, -1}};
  for (const Case& c : cases) {
    const LaunchData d = launch_data(second_generation(), c.o);
    EXPECT_FLOAT_EQ(d.ball_speed_mps, 70.0);
    EXPECT_FLOAT_EQ(d.vertical_launch_deg, 12.0);
    EXPECT_FLOAT_EQ(d.horizontal_launch_deg, 2.5 * c.sign_azimuth);
    EXPECT_FLOAT_EQ(d.back_spin_rpm, 3000);
    EXPECT_FLOAT_EQ(d.side_spin_rpm, 500 * c.sign_side);
    EXPECT_FLOAT_EQ(d.carry_m, 200);
    ASSERT_TRUE(d.has_club && d.has_club_angles);
    EXPECT_FLOAT_EQ(d.club_speed_mps, 47);
    EXPECT_FLOAT_EQ(d.club_path_deg, 1.5 * c.sign_azimuth);
    EXPECT_FLOAT_EQ(d.face_to_target_deg, 0.75 * c.sign_azimuth);
    EXPECT_FLOAT_EQ(d.attack_angle_deg, -2.0);  // vertical: never mirrored
    EXPECT_FLOAT_EQ(d.loft_deg, 14.0);
  }
}

// A club speed of 0 means that no club was measured.
TEST(LaunchData, ClubOnlyWhenMeasured) {
  TFlightResults2 r = second_generation();
  r.ClubheadSpeed = 0;
  EXPECT_FALSE(launch_data(r, {}).has_club);

  TFlightResults first{};
  first.LaunchSpeed = 60;
  first.HorzAngle = -1.0f;
  first.VertAngle = 15;
  first.SideSpin = -400;
  first.BackSpin = 6000;
  first.CarryDistance = 150;
  first.ClubheadSpeed = 40;
  first.ClubStrikeDirection = -2;
  // The first-generation record gives a club direction but no further club angles, so has_club is
  // set and has_club_angles is not. With both flags on, -1 becomes 1, -400 becomes 400 and -2
  // becomes 2.
  const LaunchData d = launch_data(first, {true, true});
  EXPECT_FLOAT_EQ(d.horizontal_launch_deg, 1.0);
  EXPECT_FLOAT_EQ(d.side_spin_rpm, 400);
  EXPECT_TRUE(d.has_club);
  EXPECT_FALSE(d.has_club_angles);
  EXPECT_FLOAT_EQ(d.club_path_deg, 2.0);
  first.ClubheadSpeed = 0;
  EXPECT_FALSE(launch_data(first, {}).has_club);
}

}  // namespace
