// The set score line (GetScore) and the game score line (GetPoints).
#include <gtest/gtest.h>

#include <string>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

// 6-4, then 7-6 with the tie-break won 7-5: side A wins a match of 3 sets.
std::string six_four_seven_six() {
  // Four codes make a game here: 4-4 after the first repeat, 6-4 after two more games for A, then
  // 6-6 in the second set. Five AB pairs bring the tie-break to 5-5, and AA ends it and the match.
  return repeat("AAAABBBB", 4) + games_for('A', 2) + repeat("AAAABBBB", 6) + repeat("AB", 5) + "AA";
}

struct ScoreCase {
  // Becomes part of the test's name, so GoogleTest needs it unique in the suite and made of
  // letters and digits.
  const char* name;
  char format;
  std::string codes;
  // A non-zero full prints both tie-break scores, 7/6(7/5), and zero just the loser's, 7/6(5).
  // Side 0 puts A first, 1 and 5 put B first, and -1 leaves the choice to the library. The length
  // includes the terminator: 6 leaves room for 5 characters.
  int full, side, length;
  const char* expected;
};

class ScoreLine : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreLine, ShowsEverySetPlayed) {
  const ScoreCase& c = GetParam();
  const Scorer s;
  ASSERT_EQ(s.feed(PacketBuilder().format(static_cast<std::uint8_t>(c.format)).codes(c.codes).build()), 1);
  EXPECT_EQ(s.score(c.full, c.side, c.length), c.expected);
}

// In MatchTiebreakInPlay the codes ABABABABAA give 6 points to A and 4 to B, shown with a hyphen
// where games use a slash. MatchTiebreakWon adds AA to 8-8, so side B reads 8-10. CutInsideAPiece
// has 6/4 2/1 to show and keeps 5 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreLine,
    ::testing::Values(ScoreCase{"FullSideA", '1', six_four_seven_six(), 1, 0, 64, "6/4 7/6(7/5)"},
                      ScoreCase{"ShortSideA", '1', six_four_seven_six(), 0, 0, 64, "6/4 7/6(5)"},
                      ScoreCase{"FullSideB", '1', six_four_seven_six(), 1, 1, 64, "4/6 6/7(5/7)"},
                      ScoreCase{"ShortSideB", '1', six_four_seven_six(), 0, 5, 64, "4/6 6/7(5)"},
                      ScoreCase{"WinnerChosen", '1', six_four_seven_six(), 1, -1, 64, "6/4 7/6(7/5)"},
                      ScoreCase{"ServerChosen", '1', games_for('A', 3) + "BBBB", 0, -1, 64, "3/1"},
                      ScoreCase{"MatchTiebreakInPlay", '5', games_for('A', 6) + games_for('B', 6) + "ABABABABAA", 1,
                                0, 64, "6/0 0/6 6-4"},
                      ScoreCase{"MatchTiebreakWon", '5',
                                games_for('A', 6) + games_for('B', 6) + repeat("AB", 8) + "AA", 1, 1, 64,
                                "0/6 6/0 8-10"},
                      ScoreCase{"CutToLengthFour", '1', repeat("AAAABBBB", 4) + games_for('A', 2) + "AAAABBBBAAAA",
                                0, 0, 4, "6/4"},
                      ScoreCase{"CutInsideAPiece", '1', repeat("AAAABBBB", 4) + games_for('A', 2) + "AAAABBBBAAAA",
                                0, 0, 6, "6/4 2"},
                      ScoreCase{"LengthOne", '1', games_for('A', 2), 0, 0, 1, ""},
                      ScoreCase{"Default", '1', std::string("A").append(command("S.........D", 13)), 0, 0, 64, "0/0 Def."},
                      ScoreCase{"Retirement", '1', games_for('B', 2) + command("S.........r", 13), 0, 0, 64,
                                "0/2 Ret'd"},
                      ScoreCase{"SuffixCut", '1', std::string("A").append(command("S.........D", 13)), 0, 0, 6, "0/0 D"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PointsCase {
  const char* name;
  // Holds a builder instead of codes, because the tie-break cases also set the first server.
  PacketBuilder packet;
  // A non-zero mark puts a star after the server's points, whichever side comes first.
  int mark, side, length;
  const char* expected;
};

class PointsLine : public ::testing::TestWithParam<PointsCase> {};

TEST_P(PointsLine, ShowsTheGame) {
  const PointsCase& c = GetParam();
  const Scorer s;
  ASSERT_EQ(s.feed(c.packet.build()), 1);
  EXPECT_EQ(s.points(c.mark, c.side, c.length), c.expected);
}

PacketBuilder codes(const std::string& c) { return PacketBuilder().codes(c); }

// 6-6 with side B serving first: side A serves the tie-break at 3-2.
PacketBuilder tiebreak_three_two() { return PacketBuilder().first_server('2').codes(repeat("AAAABBBB", 6) + "AAABB"); }

// B serves point 1 of the tie-break, A points 2 and 3, B points 4 and 5, so at 3-2 the sixth point
// is A's and the star follows the 3. In ServerChosen, B serves game 2 at 30-15, so B's points
// lead.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointsLine,
    ::testing::Values(PointsCase{"Plain", codes("AAB"), 0, 0, 16, "30-15"},
                      PointsCase{"MarkOnServerSideA", codes("AAB"), 1, 0, 16, "30*-15"},
                      PointsCase{"MarkOnServerSideB", codes("AAB"), 1, 1, 16, "15-30*"},
                      PointsCase{"ServerChosen", codes("AAAABBA"), 1, -1, 16, "30*-15"},
                      PointsCase{"Advantage", codes("AAABBBA"), 0, 0, 16, "A-40"},
                      PointsCase{"NewGame", codes("AAAA"), 0, 0, 16, "0-0"},
                      PointsCase{"TiebreakMarked", tiebreak_three_two(), 1, 0, 16, "3*-2"},
                      PointsCase{"TiebreakOtherSide", tiebreak_three_two(), 1, 1, 16, "2-3*"},
                      PointsCase{"TiebreakPlain", tiebreak_three_two(), 0, 0, 16, "3-2"},
                      PointsCase{"Cut", codes("AAB"), 1, 0, 3, "30"},
                      PointsCase{"EmptyAfterTheMatch", codes(games_for('A', 12)), 1, 0, 16, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// EXPECT_STREQ tells an empty string from a null pointer, so an index outside the table must give
// a real empty string. GameStr pads to two characters, on the left for 0 and on the right for A.
TEST(GameStr, FixedEntries) {
  EXPECT_STREQ(api().GameStr(0), " 0");
  EXPECT_STREQ(api().GameStr(4), "A ");
  EXPECT_STREQ(api().GameStr(-1), "");
  EXPECT_STREQ(api().GameStrT(100), "");
  EXPECT_STREQ(api().GameStrT(3), "40");
}

}  // namespace
}  // namespace rallimo_test
