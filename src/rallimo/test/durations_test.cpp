// Set durations from the header's set start and end times.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

// Game codes for a set that ends a to b. The sides win games in turn until the smaller count is
// reached, then the leader takes the rest: 6 to 4 is four pairs and two games for A. Equal counts
// add an empty tail.
std::string set_codes(int a, int b) {
  std::string codes;
  const int pairs = a < b ? a : b;
  for (int i = 0; i < pairs; ++i) codes += games_for('A', 1) + games_for('B', 1);
  codes += a > b ? games_for('A', a - pairs) : games_for('B', b - pairs);
  return codes;
}

// Expected duration, in the order of the three setDuration bytes.
struct Hms { int h, m, s; };

// Each case plays two full sets and one point of a third, so sets 1 and 2 are finished and take
// their durations from the header.
TEST(RallimoDurations, TableOfSetTimes) {
  using T = std::optional<Timestamp>;
  struct Case {
    const char* name;
    T start1, end1, start2, end2;
    Hms set1, set2;
  };
  // An empty optional means the setter is not called and the builder's own bytes stay in place.
  const T none;
  // From 28 February 10:00:00 to 1 March 11:10:05 in 2024 the leap day makes it 49:10:05, which
  // the cap turns into 23, 10, 5. The invalid-date cases give set 2 a good five minutes and still
  // expect 0, because the loop stops at set 1. A missing or reversed time in set 1 leaves set 2
  // with its five minutes. Year 19099 has the highest century a byte can carry, as 'A' + 190 is
  // 255.
  const Case cases[] = {
      {"valid", Timestamp{2024, 5, 1, 10, 0, 0}, Timestamp{2024, 5, 1, 11, 23, 45},
       Timestamp{2024, 5, 1, 11, 30, 0}, Timestamp{2024, 5, 1, 12, 0, 1}, {1, 23, 45}, {0, 30, 1}},
      {"over midnight and a leap day", Timestamp{2024, 2, 28, 23, 30, 0}, Timestamp{2024, 2, 29, 0, 15, 30},
       Timestamp{1999, 12, 31, 23, 59, 59}, Timestamp{2000, 1, 1, 0, 0, 1}, {0, 45, 30}, {0, 0, 2}},
      {"over 24 hours is capped at 23 hours", Timestamp{2024, 2, 28, 10, 0, 0}, Timestamp{2024, 3, 1, 11, 10, 5},
       Timestamp{2024, 3, 1, 12, 0, 0}, Timestamp{2024, 3, 1, 12, 1, 0}, {23, 10, 5}, {0, 1, 0}},
      {"end before start, later sets still count", Timestamp{2024, 5, 1, 10, 0, 0}, Timestamp{2024, 5, 1, 9, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {0, 0, 0}, {0, 5, 0}},
      {"missing time, later sets still count", none, Timestamp{2024, 5, 1, 9, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {0, 0, 0}, {0, 5, 0}},
      {"invalid date stops the sets after it", Timestamp{2023, 2, 29, 10, 0, 0}, Timestamp{2023, 3, 1, 10, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {0, 0, 0}, {0, 0, 0}},
      {"1900 is no leap year", Timestamp{1900, 2, 29, 10, 0, 0}, Timestamp{1900, 3, 1, 10, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {0, 0, 0}, {0, 0, 0}},
      {"2000 is a leap year", Timestamp{2000, 2, 29, 10, 0, 0}, Timestamp{2000, 3, 1, 10, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {23, 0, 0}, {0, 5, 0}},
      {"year 1600 is before the calendar", Timestamp{1600, 12, 31, 23, 0, 0}, Timestamp{1601, 1, 1, 0, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {0, 0, 0}, {0, 0, 0}},
      {"first day of the calendar", Timestamp{1601, 1, 1, 0, 0, 0}, Timestamp{1601, 1, 1, 0, 0, 59},
       Timestamp{19099, 12, 31, 23, 0, 0}, Timestamp{19099, 12, 31, 23, 59, 59}, {0, 0, 59}, {0, 59, 59}},
      {"hour 24 is invalid", Timestamp{2024, 5, 1, 24, 0, 0}, Timestamp{2024, 5, 2, 1, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {0, 0, 0}, {0, 0, 0}},
      {"month 13 is invalid", Timestamp{2024, 13, 1, 1, 0, 0}, Timestamp{2024, 5, 2, 1, 0, 0},
       Timestamp{2024, 5, 1, 11, 0, 0}, Timestamp{2024, 5, 1, 11, 5, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    PacketBuilder b;
    if (c.start1) b.set_start(1, *c.start1);
    if (c.end1) b.set_end(1, *c.end1);
    if (c.start2) b.set_start(2, *c.start2);
    if (c.end2) b.set_end(2, *c.end2);
    b.set_start(3, {2024, 5, 1, 13, 0, 0}).set_end(3, {2024, 5, 1, 14, 0, 0});
    Scorer s;
    // A wins 6-0, B wins 6-0, and the single A opens set 3. A failed feed ends the whole test.
    ASSERT_EQ(s.feed(b.codes(set_codes(6, 0) + set_codes(0, 6) + "A").build()), 1) << c.name;
    const TScoreRecord r = s.record();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.setDuration[0][0], c.set1.h);
    EXPECT_EQ(r.setDuration[0][1], c.set1.m);
    EXPECT_EQ(r.setDuration[0][2], c.set1.s);
    EXPECT_EQ(r.setDuration[1][0], c.set2.h);
    EXPECT_EQ(r.setDuration[1][1], c.set2.m);
    EXPECT_EQ(r.setDuration[1][2], c.set2.s);
    EXPECT_EQ(r.setDuration[2][1], 0) << "the set in play lasts 0 so far";
    EXPECT_EQ(r.setNumber, 3);
  }
}

// With matchState above 5 the last set is no longer treated as in play, so its own end time
// counts: 10:35:00 to 11:17:09 is 2529 seconds, or 0, 42, 9. The earlier test covers the opposite
// case, a match still running.
TEST(RallimoDurations, FinishedMatchCountsItsLastSet) {
  PacketBuilder b;
  b.set_start(1, {2024, 5, 1, 10, 0, 0}).set_end(1, {2024, 5, 1, 10, 30, 0});
  b.set_start(2, {2024, 5, 1, 10, 35, 0}).set_end(2, {2024, 5, 1, 11, 17, 9});
  Scorer s;
  ASSERT_EQ(s.feed(b.codes(set_codes(6, 0) + set_codes(6, 0)).build()), 1);
  const TScoreRecord r = s.record();
  EXPECT_EQ(r.matchState, 6);
  EXPECT_EQ(r.setDuration[1][0], 0);
  EXPECT_EQ(r.setDuration[1][1], 42);
  EXPECT_EQ(r.setDuration[1][2], 9);
}

}  // namespace
}  // namespace rallimo_test
