// The statistics table after a packet: figures per side, block and row, the
// pending break point, blank blocks, the 14-row copy and long matches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

// Pairs one scorer with a 14-row copy registered before the first packet, so a fill reaches both
// the library's own table and this copy.
class Statistics : public ::testing::Test {
 protected:
  Statistics() { EXPECT_EQ(api().SetStatsData(scorer.handle(), &copy), nullptr); }

  // Returns the library's table itself, not a copy: a later feed of the same scorer changes what
  // an earlier reference shows.
  const TStatsTable& table(const PacketBuilder& p) {
    EXPECT_EQ(scorer.feed(p.build()), 1);
    const TStatsTable* t = api().GetStatsData2(scorer.handle());
    EXPECT_NE(t, nullptr);
    return *t;
  }
  static std::string cell(const TStatsTable& t, int side, int block, int row) { return t.cells[side][block][row]; }
  // A blank block holds a single space in all 15 rows of both sides, which is not the same as a
  // block of zero bytes.
  static bool block_blank(const TStatsTable& t, int block) {
    for (int side = 0; side < 2; ++side) {
      for (int row = 0; row < 15; ++row) {
        if (cell(t, side, block, row) != " ") return false;
      }
    }
    return true;
  }
  // Looks at the raw bytes of the whole block, so text left behind a terminator counts as non-zero
  // too.
  static bool block_zero(const TStatsTable& t, int block) {
    for (int side = 0; side < 2; ++side) {
      for (const char c : std::string_view(t.cells[side][block][0], sizeof t.cells[side][block])) {
        if (c != 0) return false;
      }
    }
    return true;
  }

  Scorer scorer;
  TStatsTableShort copy;
};

struct Figure {
  const char* name;
  std::string codes;
  // Block 0 is the whole match and block n is set n; side 0 is A.
  int side, block, row;
  const char* expected;
};

// Takes the fixture and the parameter from separate bases, so TEST_P can call table() and cell().
class Figures : public Statistics, public ::testing::WithParamInterface<Figure> {};

// Side A serves game 1 with 10 points, 4 of them after a first fault.
const std::string kLongFirstGame = "FAFAFAFBBBABAB";

TEST_P(Figures, CellText) {
  const Figure& f = GetParam();
  EXPECT_EQ(cell(table(PacketBuilder().codes(f.codes)), f.side, f.block, f.row), f.expected);
}

// kLongFirstGame reads as points A A A B after a first fault, then B B A B A B on first serves.
// First serves in are 6 of 10, or 60 percent; A wins 2 of those 6 and 3 of the other 4, and B's
// return figures are the rest, 4/6 and 1/4. In ABBBA the break point at 15-40 is saved and counts,
// while the one at 30-40 is still open and does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Figures,
    ::testing::Values(Figure{"FirstServePercent", kLongFirstGame, 0, 0, 2, "60"},
                      Figure{"FirstServePercentNoServe", kLongFirstGame, 1, 0, 2, "0"},
                      Figure{"FirstServePointsWon", kLongFirstGame, 0, 0, 3, "2/6"},
                      Figure{"SecondServePointsWon", kLongFirstGame, 0, 0, 4, "3/4"},
                      Figure{"ServicePointsWon", kLongFirstGame, 0, 1, 11, "5/10"},
                      Figure{"ReturnPointsWon", kLongFirstGame, 1, 0, 12, "5/10"},
                      Figure{"FirstServeReturnWon", kLongFirstGame, 1, 0, 7, "4/6"},
                      Figure{"SecondServeReturnWon", kLongFirstGame, 1, 0, 8, "1/4"},
                      Figure{"TotalPoints", kLongFirstGame, 1, 0, 13, "5/10"},
                      Figure{"Aces", "CCFC", 0, 0, 0, "3"},
                      Figure{"DoubleFaults", "FFAFF", 0, 0, 1, "2"},
                      Figure{"SecondServeAces", "CCFC", 0, 0, 14, "1"},
                      Figure{"ServiceGames", games_for('A', 3), 0, 0, 6, "2"},
                      Figure{"ReturnGames", games_for('A', 3), 0, 0, 10, "1"},
                      // 15-40 then 30-40 with A serving: B holds its second break point.
                      Figure{"PendingBreakPointConvertedRow", "ABBBA", 1, 0, 9, "0/1"},
                      Figure{"PendingBreakPointSavedRow", "ABBBA", 0, 0, 5, "1/1"},
                      Figure{"PendingBreakPointLastBlock", "ABBBA", 1, 1, 9, "0/1"},
                      Figure{"BreakConverted", "ABBBB", 1, 0, 9, "1/1"},
                      Figure{"BreakPointSaved", "ABBBAAA", 0, 0, 5, "2/2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Statistics, BlankBlocksForSetsNotPlayed) {
  // A match of 5 sets in its first set: blocks 2 to 5 blank.
  const TStatsTable& five = table(PacketBuilder().sets('5').codes("AA"));
  for (int block = 2; block <= 5; ++block) EXPECT_TRUE(block_blank(five, block)) << block;
  // A match of 3 sets in its second set: block 3 blank again, 4 and 5 keep what they held.
  const TStatsTable& t = table(PacketBuilder().codes(games_for('A', 6) + "AC"));
  // A serves the odd games, so C in game 7 is A's ace: it shows in the match and in set 2, not in
  // set 1.
  EXPECT_EQ(cell(t, 0, 0, 0), "1");
  EXPECT_EQ(cell(t, 0, 1, 0), "0");
  EXPECT_EQ(cell(t, 0, 2, 0), "1");
  EXPECT_EQ(cell(t, 0, 2, 13), "2/2");
  EXPECT_TRUE(block_blank(t, 3));
  // Blocks 4 and 5 are still blank from the first packet, since a match of 3 sets does not write
  // them.
  EXPECT_TRUE(block_blank(t, 4));
  EXPECT_TRUE(block_blank(t, 5));
}

TEST_F(Statistics, MatchWonTwoSetsToNil) {
  const TStatsTable& t = table(PacketBuilder().codes(games_for('A', 12)));
  EXPECT_EQ(cell(t, 0, 0, 13), "48/48");
  EXPECT_EQ(cell(t, 0, 1, 13), "24/24");
  EXPECT_EQ(cell(t, 0, 2, 13), "24/24");
  // A serves games 7, 9 and 11 of the second set's six, which leaves B three return games.
  EXPECT_EQ(cell(t, 1, 2, 10), "3");
  EXPECT_TRUE(block_blank(t, 3));
  // With no earlier packet of 5 sets on this scorer, block 4 was never written, not even with
  // blanks.
  EXPECT_TRUE(block_zero(t, 4));
}

TEST_F(Statistics, ShortCopyHasNoRowFourteen) {
  const TStatsTable& t = table(PacketBuilder().codes("CFCAB"));
  ASSERT_EQ(api().GetStatsData(scorer.handle()), &copy);
  EXPECT_EQ(cell(t, 0, 0, 14), "1");
  for (int side = 0; side < 2; ++side) {
    for (int block = 0; block < 6; ++block) {
      // The copy's block is 14 rows long, so its size limits the comparison to rows 0 to 13 of the
      // full table.
      EXPECT_EQ(std::memcmp(copy.cells[side][block], t.cells[side][block], sizeof copy.cells[side][block]), 0);
    }
  }
  EXPECT_EQ(sizeof copy.cells[0][0] / sizeof copy.cells[0][0][0], 14u);
}

TEST_F(Statistics, RightInAVeryLongMatch) {
  // An endless deuce game: side A serves 281 aces and wins 284 points.
  const std::string codes = "AAABBB" + repeat("CB", 280) + "C";
  const TStatsTable& t = table(PacketBuilder().codes(codes));
  // Deuce comes after 6 points; each CB adds a point to both sides, and the last C makes 3 + 280 +
  // 1 = 284 for A against 283 for B, 567 in all.
  EXPECT_EQ(cell(t, 0, 0, 0), "281");
  EXPECT_EQ(cell(t, 0, 0, 13), "284/567");
  EXPECT_EQ(cell(t, 0, 1, 11), "284/567");
  EXPECT_EQ(cell(t, 1, 0, 12), "283/567");
  EXPECT_EQ(cell(t, 0, 0, 2), "100");
  const TScoreRecord r = scorer.record();
  // In a byte 281 leaves 25 and 284 leaves 28, so the table has to count in a wider type.
  EXPECT_EQ(r.aces[0], 281 % 256) << "the record's byte wraps as its layout demands";
  EXPECT_EQ(r.pointsWon[0], 284 % 256);
  // The ace text counts right too (English pack beside the built library).
  char text[RALLIMO_MESSAGE_TEXT_SIZE];
  ASSERT_EQ(scorer.feed(PacketBuilder().name(0, "Orvan").codes(codes).build(), text), 1);
  // The same codes fed again still give ace 281, because a packet restates the match instead of
  // adding to it.
  EXPECT_EQ(std::string(text), "Game point   Ace 281 by Orv");
}

TEST_F(Statistics, DisablingKeepsTheTableButStopsTheFill) {
  const TStatsTable& t = table(PacketBuilder().codes("C"));
  EXPECT_EQ(cell(t, 0, 0, 0), "1");
  api().EnableStatsData(scorer.handle(), 0);
  EXPECT_EQ(api().GetStatsData2(scorer.handle()), nullptr);
  EXPECT_EQ(api().GetStatsData(scorer.handle()), nullptr);
  ASSERT_EQ(scorer.feed(PacketBuilder().codes("CC").build()), 1);
  EXPECT_EQ(cell(t, 0, 0, 0), "1") << "the old pointer stays readable and is no longer filled";
  api().EnableStatsData(scorer.handle(), 1);
  EXPECT_EQ(api().GetStatsData2(scorer.handle()), &t);
  EXPECT_TRUE(block_zero(t, 0)) << "enabled again, the table starts empty";
  EXPECT_EQ(cell(table(PacketBuilder().codes("CC")), 0, 0, 0), "2");
}

// None of these bytes is a digit from 1 to 5, and the codes hold six sets at 6-0 while the table
// has five set blocks. The checks ask for some text, not for exact figures.
TEST_F(Statistics, OddSetCountsStayInsideTheTable) {
  for (const std::uint8_t sets : {std::uint8_t{'0'}, std::uint8_t{'6'}, std::uint8_t{'9'}, std::uint8_t{0},
                                  std::uint8_t{0xFF}, std::uint8_t{'/'}}) {
    const TStatsTable& t = table(PacketBuilder().sets(sets).format('5').codes(repeat(games_for('A', 6), 6)));
    EXPECT_NE(cell(t, 0, 0, 13), "") << int{sets};
    EXPECT_FALSE(scorer.score(1, 0).empty());
  }
}

}  // namespace
}  // namespace rallimo_test
