/*
 * Checks the JSON reader, the parsing of a single shot line and the loading of a shot file, each
 * with input that must be accepted and input that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "sim/json_reader.h"
#include "sim/shot_file.h"

namespace sd::sim {
namespace {

TEST(JsonReader, ReadsValuesAndRejectsBrokenText) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(parse_json(R"( {"a": [1, -2.5e1, true, null], "b": "x\"y", "c": {}} )", v, error)) << error;
  ASSERT_TRUE(v.find("a") != nullptr && v.find("b") != nullptr);
  EXPECT_EQ(v.find("a")->array.size(), 4u);
  EXPECT_DOUBLE_EQ(v.find("a")->array[1].number, -25.0);
  EXPECT_EQ(v.find("b")->string, "x\"y");
  const std::string deep(40, '[');
  // Among these are a missing colon, a trailing comma, text after a complete value, and forty
  // arrays opened but never closed.
  for (const std::string& bad : {std::string(), std::string("{"), std::string("{\"a\" 1}"), std::string("[1,]"),
                                 std::string("\"open"), std::string("{} x"), std::string("tru"), deep}) {
    EXPECT_FALSE(parse_json(bad, v, error)) << bad;
  }
}

TEST(ShotFile, LaunchValuesAreFlownAndGivenValuesKept) {
  Shot s;
  std::string error;
  ASSERT_TRUE(parse_shot_line(R"({"name": "mine", "ball_speed": 60, "launch_elev": 14, "backspin": 4000, "carry": 150.5})",
                              s, error))
      << error;
  EXPECT_EQ(s.name, "mine");
  // The carry given in the line wins over the computed flight, while height, time and track, which
  // the line leaves out, are filled in.
  EXPECT_DOUBLE_EQ(s.carry, 150.5);
  EXPECT_GT(s.max_height, 10.0);
  EXPECT_GT(s.flight_time, 3.0);
  EXPECT_FALSE(s.track.empty());
  // Refused are a line without ball_speed, the key "spin", text in place of a number, an array
  // instead of an object, and six values for poly_x.
  for (const char* bad : {R"({"launch_elev": 10})", R"({"ball_speed": 60, "spin": 1})", R"({"ball_speed": "fast"})",
                          R"([60])", R"({"ball_speed": 60, "poly_x": [1,2,3,4,5,6]})"}) {
    EXPECT_FALSE(parse_shot_line(bad, s, error)) << bad;
  }
}

TEST(ShotFile, LoadsLinesAndNamesTheBadOne) {
  const std::string path = ::testing::TempDir() + "shots.jsonl";
  {
    std::ofstream f(path);
    f << "# my shots\n{\"ball_speed\": 70, \"launch_elev\": 12}\n\n{\"ball_speed\": 40, \"launch_elev\": 28}\n";
  }
  std::vector<Shot> shots;
  std::string error;
  ASSERT_TRUE(load_shot_file(path, shots, error)) << error;
  // Four lines give two shots, as the comment and the blank line are skipped.
  EXPECT_EQ(shots.size(), 2u);
  {
    std::ofstream f(path);
    f << "{\"ball_speed\": 70}\n{\"ball_speed\": 70,}\n";
  }
  shots.clear();
  EXPECT_FALSE(load_shot_file(path, shots, error));
  // The message must carry the number of the broken line, here the second.
  EXPECT_NE(error.find(":2:"), std::string::npos) << error;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace sd::sim
