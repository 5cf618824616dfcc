/*
 * Checks the JSON texts built for the two golf simulator protocols. Launch data from one sample
 * goes through a formatter, the text is parsed back, and the fields are compared by name, so
 * units, signs and left-out fields are tested apart from any network. The fixed status messages
 * are compared as exact text instead.
 */
#include <gtest/gtest.h>

#include "json_reader.h"
#include "open_connect_format.h"
#include "opengolfsim_format.h"

namespace {

using namespace quellon_tool::bridge;
using tools::JsonValue;

JsonValue parsed(const std::string& text) {
  JsonValue v;
  std::string error;
  EXPECT_TRUE(tools::parse_json(text, v, error)) << text << ": " << error;
  EXPECT_EQ(text.find('\n'), std::string::npos);  // one object, one line
  return v;
}

// A missing object or key fails the test and gives 0, so the remaining checks still run instead of
// following a null pointer.
double number(const JsonValue& v, const char* object, const char* key) {
  const JsonValue* o = v.find(object);
  EXPECT_NE(o, nullptr) << object;
  const JsonValue* n = o == nullptr ? nullptr : o->find(key);
  EXPECT_TRUE(n != nullptr && n->is_number()) << object << "." << key;
  return n == nullptr ? 0 : n->number;
}

// Insists on a real JSON boolean, so a 0, a 1 or a quoted "true" would fail. The ShotDataOptions
// object itself must be present.
bool flag(const JsonValue& v, const char* key) {
  const JsonValue* f = v.find("ShotDataOptions")->find(key);
  EXPECT_TRUE(f != nullptr && f->kind == JsonValue::Kind::Bool) << key;
  return f != nullptr && f->boolean;
}

// All the numbers differ from one another, so two fields swapped in a formatter would show.
LaunchData slice() {
  LaunchData d;
  d.ball_speed_mps = 70;
  d.vertical_launch_deg = 12;
  d.horizontal_launch_deg = -2.5;
  d.back_spin_rpm = 4000;
  d.side_spin_rpm = 2000;
  d.carry_m = 200;
  d.has_club = d.has_club_angles = true;
  d.club_speed_mps = 47;
  d.club_path_deg = 1.5;
  d.attack_angle_deg = -2;
  d.face_to_target_deg = 0.75;
  d.loft_deg = 14;
  return d;
}

TEST(OpenConnect, ShotHoldsEveryFieldInItsUnits) {
  const JsonValue v = parsed(open_connect_shot("Quellon bridge 0A0B", 7, slice(), true));
  EXPECT_EQ(v.find("DeviceID")->string, "Quellon bridge 0A0B");
  EXPECT_EQ(v.find("Units")->string, "Yards");
  EXPECT_EQ(v.find("ShotNumber")->number, 7);
  EXPECT_EQ(v.find("APIversion")->string, "1");
  // 70 m/s divided by 0.44704 is about 156.5855 mph.
  EXPECT_NEAR(number(v, "BallData", "Speed"), 156.5856, 1e-3);
  // The axis is the arctangent of side over back spin, 2000 / 4000, and the total is the root of
  // the sum of their squares: the root of 20,000,000 is about 4472.136.
  EXPECT_NEAR(number(v, "BallData", "SpinAxis"), 26.5651, 1e-3);
  EXPECT_NEAR(number(v, "BallData", "TotalSpin"), 4472.136, 1e-2);
  EXPECT_EQ(number(v, "BallData", "BackSpin"), 4000);
  EXPECT_EQ(number(v, "BallData", "SideSpin"), 2000);
  EXPECT_EQ(number(v, "BallData", "HLA"), -2.5);
  EXPECT_EQ(number(v, "BallData", "VLA"), 12);
  // 200 m divided by 0.9144 is about 218.7227 yards.
  EXPECT_NEAR(number(v, "BallData", "CarryDistance"), 218.7227, 1e-3);
  EXPECT_NEAR(number(v, "ClubData", "Speed"), 105.1360, 1e-3);
  EXPECT_EQ(number(v, "ClubData", "AngleOfAttack"), -2);
  EXPECT_EQ(number(v, "ClubData", "FaceToTarget"), 0.75);
  EXPECT_EQ(number(v, "ClubData", "Path"), 1.5);
  EXPECT_EQ(number(v, "ClubData", "Loft"), 14);
  EXPECT_TRUE(flag(v, "ContainsBallData"));
  EXPECT_TRUE(flag(v, "ContainsClubData"));
  EXPECT_TRUE(flag(v, "LaunchMonitorIsReady"));
  EXPECT_TRUE(flag(v, "LaunchMonitorBallDetected"));
  EXPECT_FALSE(flag(v, "IsHeartBeat"));
}

// Unmeasured values are left out, not sent as zero. Without a club the whole ClubData object is
// gone; with the direction only, Path stays and Loft is missing.
TEST(OpenConnect, ShotWithoutClubOrWithItsDirectionOnly) {
  LaunchData d = slice();
  d.has_club = false;
  JsonValue v = parsed(open_connect_shot("x", 1, d, true));
  EXPECT_EQ(v.find("ClubData"), nullptr);
  EXPECT_FALSE(flag(v, "ContainsClubData"));

  d.has_club = true;
  d.has_club_angles = false;
  v = parsed(open_connect_shot("x", 1, d, true));
  EXPECT_EQ(number(v, "ClubData", "Path"), 1.5);
  EXPECT_EQ(v.find("ClubData")->find("Loft"), nullptr);
  EXPECT_TRUE(flag(v, "ContainsClubData"));
}

TEST(OpenConnect, HeartbeatCarriesReadinessAndNoBall) {
  for (const bool ready : {true, false}) {
    const JsonValue v = parsed(open_connect_heartbeat("x", 3, ready));
    EXPECT_TRUE(flag(v, "IsHeartBeat"));
    EXPECT_FALSE(flag(v, "ContainsBallData"));
    EXPECT_FALSE(flag(v, "ContainsClubData"));
    EXPECT_EQ(flag(v, "LaunchMonitorIsReady"), ready);
    EXPECT_EQ(v.find("BallData"), nullptr);
    EXPECT_EQ(v.find("ShotNumber")->number, 3);
  }
}

// Quotes and a backslash in the name would end the string early or break the parse if they were
// written unescaped.
TEST(OpenConnect, TextsAreEscaped) {
  const JsonValue v = parsed(open_connect_heartbeat("a \"quoted\"\\ name", 0, true));
  EXPECT_EQ(v.find("DeviceID")->string, "a \"quoted\"\\ name");
}

// The status is compared byte for byte, so key order and spacing count. The shot is metric: 70 m/s
// stays 70, while the two spin parts are still combined into a total and an axis.
TEST(OpenGolfSim, StatusAndShot) {
  EXPECT_EQ(opengolfsim_status(true), R"({"type":"device","status":"ready"})");
  EXPECT_EQ(opengolfsim_status(false), R"({"type":"device","status":"busy"})");
  const JsonValue v = parsed(opengolfsim_shot(slice()));
  EXPECT_EQ(v.find("type")->string, "shot");
  EXPECT_EQ(v.find("unit")->string, "metric");
  EXPECT_EQ(number(v, "shot", "ballSpeed"), 70);
  EXPECT_EQ(number(v, "shot", "verticalLaunchAngle"), 12);
  EXPECT_EQ(number(v, "shot", "horizontalLaunchAngle"), -2.5);
  EXPECT_NEAR(number(v, "shot", "spinSpeed"), 4472.136, 1e-2);
  EXPECT_NEAR(number(v, "shot", "spinAxis"), 26.5651, 1e-3);
}

}  // namespace
