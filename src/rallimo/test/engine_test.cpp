// Scoring rules: points, deuces, break, set and match points, serve
// statistics, tie-breaks and the set rules of each format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

// Games of a set in an order that never decides it early: pairs first, then the leader's.
std::string set_codes(int a, int b) {
  std::string codes;
  const int pairs = a < b ? a : b;
  for (int i = 0; i < pairs; ++i) codes += games_for('A', 1) + games_for('B', 1);
  // For 7 to 5 this adds two games for A after five pairs. With equal counts the tail is zero
  // games.
  codes += a > b ? games_for('A', a - pairs) : games_for('B', b - pairs);
  return codes;
}

// Every case stays within the first game, which A serves, so only B can have break points. The
// codes are the points in order, A or B for the side that wins each.
TEST(RallimoEngine, DeucesAndBreakPointsInOneGame) {
  struct Case {
    std::uint8_t format;
    const char* codes;  // side A serves
    // p0 and p1 are plain point counts, not tennis scores: 4 to 3 is advantage A, and losing the
    // next point returns both to 3. chances_b runs on through the match, while game_break_points
    // belongs to the current game.
    int p0, p1, deuces, chances_b, game_break_points;
  };
  // In BBBA the chance at 0-40 is counted once and the one at 15-40 again, making 2. The last case
  // ends the game, so the points and the game's break points return to 0 while the match total
  // stays at 1.
  const Case cases[] = {
      {'1', "AAABBB", 3, 3, 1, 0, 0},
      {'1', "AAABBBA", 4, 3, 1, 0, 0},
      {'1', "AAABBBAB", 3, 3, 2, 0, 0},
      {'1', "AAABBBABB", 3, 4, 2, 1, 1},
      {'1', "BBB", 0, 3, 0, 1, 1},        // 0-40
      {'1', "BBBA", 1, 3, 0, 2, 2},       // 15-40
      {'1', "BBBAA", 2, 3, 0, 3, 3},      // 30-40
      {'1', "BBBAAA", 3, 3, 1, 3, 3},     // 40-40: no further chance
      {'2', "AAABBB", 3, 3, 1, 1, 1},     // no-advantage deuce is a break point
      {'2', "AAABBBA", 0, 0, 0, 1, 0},    // and the next point decides the game
  };
  for (const Case& c : cases) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().format(c.format).codes(c.codes).build()), 1);
    const TScoreRecord r = s.record();
    SCOPED_TRACE(c.codes);
    EXPECT_EQ(r.gamePoints[0], c.p0);
    EXPECT_EQ(r.gamePoints[1], c.p1);
    EXPECT_EQ(api().GameDeucePoints(s.handle()), c.deuces);
    EXPECT_EQ(r.breakPointChances[1], c.chances_b);
    EXPECT_EQ(api().GameBreakPoints(s.handle()), c.game_break_points);
    EXPECT_EQ(api().IsNoAdv(s.handle()), c.format == '2' ? 1 : 0);
  }
}

// Only a game won by the receiver counts as a conversion. Side A serves throughout, so its own
// column stays 0 even when it wins the game.
TEST(RallimoEngine, BreakPointConverted) {
  struct Case { std::uint8_t format; const char* codes; int won_a, won_b; };
  const Case cases[] = {
      {'1', "BBBB", 0, 1},       // broken from 0-40
      {'1', "BBBAAAA", 0, 0},    // the server saved and held
      {'2', "AAABBBB", 0, 1},    // no-advantage deciding point to the receiver
      {'2', "AAABBBA", 0, 0},    // ... and to the server: no break
  };
  for (const Case& c : cases) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().format(c.format).codes(c.codes).build()), 1);
    EXPECT_EQ(s.record().breakPointsWon[0], c.won_a) << c.codes;
    EXPECT_EQ(s.record().breakPointsWon[1], c.won_b) << c.codes;
  }
}

TEST(RallimoEngine, SetAndMatchPoints) {
  // The counts are totals of set and match points reached, so they stay after the point has been
  // played: at 5-4, AABA and AABAA both give 1.
  struct Case { const char* name; std::string codes; int set_a, match_a, set_b; };
  // In the fifth case A reaches one set point in each set, but only the one in the second set
  // could end the match, hence 2 and 1.
  const Case cases[] = {
      {"5-4, 30-15", set_codes(5, 4) + "AAB", 0, 0, 0},
      {"5-4, 40-15", set_codes(5, 4) + "AABA", 1, 0, 0},
      {"5-4, game won", set_codes(5, 4) + "AABAA", 1, 0, 0},
      {"4-4, 40-0 is no set point", set_codes(4, 4) + "AAA", 0, 0, 0},
      {"a set up, 5-0, 40-0", set_codes(6, 0) + set_codes(5, 0) + "AAA", 2, 1, 0},
      {"4-5 for B at 0-40", set_codes(4, 5) + "BBB", 0, 0, 1},
  };
  for (const Case& c : cases) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().codes(c.codes).build()), 1) << c.name;
    EXPECT_EQ(s.record().setPoints[0], c.set_a) << c.name;
    EXPECT_EQ(s.record().matchPoints[0], c.match_a) << c.name;
    EXPECT_EQ(s.record().setPoints[1], c.set_b) << c.name;
  }
  // The same match read by block: the set points split 1 and 1 over the sets and add up to 2 in
  // block 0, while the match point belongs to block 2 alone.
  Scorer s;
  ASSERT_EQ(s.feed(PacketBuilder().codes(set_codes(6, 0) + set_codes(5, 0) + "AAA").build()), 1);
  EXPECT_EQ(s.block(1).setPoints[0], 1);
  EXPECT_EQ(s.block(1).matchPoints[0], 0);
  EXPECT_EQ(s.block(2).matchPoints[0], 1);
  EXPECT_EQ(s.block(0).setPoints[0], 2);
}

// Collects the server reported with each score callback. The function is static so that it can be
// passed as a plain function pointer, and the object travels through the user value.
struct Served {
  std::vector<int> servers;
  static void SPORTDEVICE_CALL on(int32_t, intptr_t user, const char*, int32_t, int32_t, int32_t, int32_t server,
                                  const TScoreRecord*) {
    reinterpret_cast<Served*>(user)->servers.push_back(server);
  }
};

TEST(RallimoEngine, TiebreakRotationAndTheNextSetsFirstServer) {
  Scorer s;
  Served served;
  const std::string to_six_all = set_codes(6, 6);
  ASSERT_EQ(s.feed(PacketBuilder().codes(to_six_all).build()), 1);
  EXPECT_EQ(api().IsTiebreak(s.handle()), 1);
  EXPECT_EQ(s.server(), 0) << "the next in rotation serves the tie-break first";
  EXPECT_EQ(s.record().tiebreakRotationIndex, 0);

  // The callback is set after the first packet. The second packet repeats the games up to 6-6, so
  // the test looks only at the last 12 calls, one for each tie-break point.
  api().SetScoreCallback2(s.handle(), &Served::on, reinterpret_cast<intptr_t>(&served));
  ASSERT_EQ(s.feed(PacketBuilder().codes(to_six_all + "ABABABABABAA").build()), 1);
  const std::vector<int> tiebreak(served.servers.end() - 12, served.servers.end());
  // Server to serve next after each point: change after the first, then every two.
  EXPECT_EQ(tiebreak, (std::vector<int>{3, 3, 0, 0, 3, 3, 0, 0, 3, 3, 0, 3}));
  const TScoreRecord r = s.record();
  EXPECT_EQ(r.tiebreakPoints[0][0], 7);
  EXPECT_EQ(r.tiebreakPoints[0][1], 5);
  // The tie-break counts as one game for its winner, which turns 6-6 into 7-6.
  EXPECT_EQ(r.games[0][0], 7);
  EXPECT_EQ(r.games[0][1], 6);
  EXPECT_EQ(r.setsWon[0], 1);
  EXPECT_EQ(r.setNumber, 2);
  EXPECT_EQ(r.matchState, 2);
  EXPECT_EQ(api().IsTiebreak(s.handle()), 0);
  EXPECT_EQ(s.server(), 3) << "the slot after the tie-break's first server";
  EXPECT_EQ(r.flags, 0x02);
}

// S exchanges the two partners of the side now serving and leaves the other side alone.
TEST(RallimoEngine, PartnerSwapInDoubles) {
  struct Case { const char* codes; std::uint8_t order; int server; };
  // Read in two-bit steps from the low end, 0xC9 is 1, 2, 0, 3 and 0xD8 is 0, 2, 1, 3. One S
  // therefore swaps slots 0 and 2, and a second S swaps them back. After the four points of AAAA
  // the serve is with side B, so slots 1 and 3 change instead.
  const Case cases[] = {
      {"S", 0xC9, 1},        // side A serving, slot 0: A2 takes over
      {"AAAAS", 0x9C, 3},    // side B serving, slot 1: B2 takes over
      {"SS", 0xD8, 0},
  };
  for (const Case& c : cases) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().doubles().codes(c.codes).build()), 1);
    EXPECT_EQ(s.record().serveOrder, c.order) << c.codes;
    EXPECT_EQ(s.server(), c.server) << c.codes;
  }
  // In singles S changes nothing. The same scorer then takes a doubles packet, and the first point
  // of the third game must come from A2, which shows that the rotation follows the new packet.
  Scorer singles;
  ASSERT_EQ(singles.feed(PacketBuilder().codes("S").build()), 1);
  EXPECT_EQ(singles.record().serveOrder, 0xCC);
  ASSERT_EQ(singles.feed(PacketBuilder().doubles().codes(games_for('A', 1) + games_for('B', 1) + "A").build()), 1);
  EXPECT_EQ(api().GetPointServer(singles.handle()), 1) << "doubles rotation A1, B1, A2";
}

// Each case is a single point served by A, so every counter is 0 or 1 and servicePoints is 1
// throughout.
TEST(RallimoEngine, ServeStatistics) {
  struct Case {
    const char* codes;  // side A serves
    int winner, kind;
    int aces, double_faults, first_in, first_won, service_won, won_a, won_b;
  };
  // After one F the point is played on the second serve: FC is still an ace, but neither
  // first-serve counter moves. FF and FL both end as a double fault, which gives B the point. The
  // N and V in FNVA leave the result the same as for FA.
  const Case cases[] = {
      {"A", 0, 1, 0, 0, 1, 1, 1, 1, 0},
      {"B", 1, 1, 0, 0, 1, 0, 0, 0, 1},
      {"C", 0, 0, 1, 0, 1, 1, 1, 1, 0},
      {"FF", 1, 2, 0, 1, 0, 0, 0, 0, 1},
      {"FL", 1, 2, 0, 1, 0, 0, 0, 0, 1},
      {"FC", 0, 0, 1, 0, 0, 0, 1, 1, 0},
      {"FA", 0, 1, 0, 0, 0, 0, 1, 1, 0},
      {"FNVA", 0, 1, 0, 0, 0, 0, 1, 1, 0},
      {"G", 1, 3, 0, 0, 1, 0, 0, 0, 1},
      {"U", 0, 3, 0, 0, 1, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().codes(c.codes).build()), 1);
    const TScoreRecord r = s.record();
    SCOPED_TRACE(c.codes);
    // Starts at a value that no case expects, so a call that does not write it fails the check.
    int32_t kind = 99;
    EXPECT_EQ(api().GetPointWinner(s.handle(), &kind), c.winner);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(r.aces[0], c.aces);
    EXPECT_EQ(r.doubleFaults[0], c.double_faults);
    EXPECT_EQ(r.firstServesIn[0], c.first_in);
    EXPECT_EQ(r.firstServePointsWon[0], c.first_won);
    EXPECT_EQ(r.servicePointsWon[0], c.service_won);
    EXPECT_EQ(r.servicePoints[0], 1);
    EXPECT_EQ(r.pointsWon[0], c.won_a);
    EXPECT_EQ(r.pointsWon[1], c.won_b);
    EXPECT_EQ(api().IsSecondServe(s.handle()), 0);
    EXPECT_EQ(s.block(1).servicePoints[0], 1);
  }
  // A fault and a let finish no point, so the second serve is still due and the number of points
  // played stays 0.
  Scorer s;
  ASSERT_EQ(s.feed(PacketBuilder().codes("FN").build()), 1);
  EXPECT_EQ(api().IsSecondServe(s.handle()), 1) << "a let leaves the fault pending";
  EXPECT_EQ(s.points_played(), 0);
}

// The set rules of each format. Codes give whole games to one side.
TEST(RallimoEngine, SetRulesOfEachFormat) {
  struct Case {
    const char* name;
    std::uint8_t format, sets, final_advantage;
    std::string codes;
    int sets_a, sets_b;
    // The cases that play on after one_set_all look at index 2, the third set.
    int set_index;    // games read from this set (0-based)
    int games_a, games_b;
    int tiebreak;     // IsTiebreak after
    // In these cases the state is the number of the set in play, or 6 once the match is over.
    int state;
  };
  // One set each, so with sets '3' the next set is the deciding one.
  const std::string one_set_all = set_codes(6, 0) + set_codes(0, 6);
  // Formats '7' and '8' start the tie-break one game early, at 4-4 and 5-5, and format '6' needs
  // 99 games, so a lead of 12-10 wins nothing. A match tie-break is recorded as a single game: 9-9
  // and two more points for A give 11-9 and a game score of 1-0. The final-set advantage cases
  // need one_set_all before them, since the rule applies only in the deciding set.
  const Case cases[] = {
      {"standard 6-4", '1', '3', ' ', set_codes(6, 4), 1, 0, 0, 6, 4, 0, 2},
      {"standard 6-5 goes on", '1', '3', ' ', set_codes(6, 5), 0, 0, 0, 6, 5, 0, 1},
      {"standard 7-5", '1', '3', ' ', set_codes(7, 5), 1, 0, 0, 7, 5, 0, 2},
      {"standard 6-6 tie-break", '1', '3', ' ', set_codes(6, 6), 0, 0, 0, 6, 6, 1, 1},
      {"unknown format byte is standard", 'x', '3', ' ', set_codes(6, 6), 0, 0, 0, 6, 6, 1, 1},
      {"no-advantage 6-4", '2', '3', ' ', set_codes(6, 4), 1, 0, 0, 6, 4, 0, 2},
      {"short games 4-2", '3', '3', ' ', set_codes(4, 2), 1, 0, 0, 4, 2, 0, 2},
      {"short games 4-3 goes on", '3', '3', ' ', set_codes(4, 3), 0, 0, 0, 4, 3, 0, 1},
      {"short games 4-4 tie-break", '3', '3', ' ', set_codes(4, 4), 0, 0, 0, 4, 4, 1, 1},
      {"eight games: one set is the match", '4', '3', ' ', set_codes(8, 6), 1, 0, 0, 8, 6, 0, 6},
      {"eight games 7-6 goes on", '4', '3', ' ', set_codes(7, 6), 0, 0, 0, 7, 6, 0, 1},
      {"match tie-break: first sets standard", '5', '3', ' ', set_codes(6, 6), 0, 0, 0, 6, 6, 1, 1},
      {"match tie-break: deciding set starts as one", '5', '3', ' ', one_set_all, 1, 1, 2, 0, 0, 1, 3},
      {"match tie-break to 10", '5', '3', ' ', one_set_all + std::string(9, 'A') + std::string(9, 'B') + "AA", 2, 1, 2, 1, 0, 0, 6},
      {"match tie-break needs 10", '5', '3', ' ', one_set_all + std::string(7, 'A'), 1, 1, 2, 0, 0, 1, 3},
      {"long set 12-10 goes on", '6', '3', ' ', set_codes(12, 10), 0, 0, 0, 12, 10, 0, 1},
      {"short set 5-3", '7', '3', ' ', set_codes(5, 3), 1, 0, 0, 5, 3, 0, 2},
      {"short set 4-4 tie-break", '7', '3', ' ', set_codes(4, 4), 0, 0, 0, 4, 4, 1, 1},
      {"raw format value 7", 7, '3', ' ', set_codes(4, 4), 0, 0, 0, 4, 4, 1, 1},
      {"short set of six 5-5 tie-break", '8', '3', ' ', set_codes(5, 5), 0, 0, 0, 5, 5, 1, 1},
      {"short set of six 6-4", '8', '3', ' ', set_codes(6, 4), 1, 0, 0, 6, 4, 0, 2},
      {"no-advantage match tie-break", '9', '3', ' ', one_set_all, 1, 1, 2, 0, 0, 1, 3},
      {"final-set advantage: 6-6 goes on", '1', '3', '1', one_set_all + set_codes(6, 6), 1, 1, 2, 6, 6, 0, 3},
      {"final-set advantage: 8-6", '1', '3', '1', one_set_all + set_codes(8, 6), 2, 1, 2, 8, 6, 0, 6},
      {"final-set advantage only in the final set", '1', '3', '1', set_codes(6, 6), 0, 0, 0, 6, 6, 1, 1},
      {"best of five needs three sets", '1', '5', ' ', set_codes(6, 0) + set_codes(6, 0), 2, 0, 1, 6, 0, 0, 3},
  };
  for (const Case& c : cases) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().format(c.format).sets(c.sets).final_set_advantage(c.final_advantage).codes(c.codes).build()), 1)
        << c.name;
    const TScoreRecord r = s.record();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.setsWon[0], c.sets_a);
    EXPECT_EQ(r.setsWon[1], c.sets_b);
    EXPECT_EQ(r.games[c.set_index][0], c.games_a);
    EXPECT_EQ(r.games[c.set_index][1], c.games_b);
    EXPECT_EQ(api().IsTiebreak(s.handle()), c.tiebreak);
    EXPECT_EQ(r.matchState, c.state);
  }
}

// The raw value 9 answers 0 to both queries although '9' answers 1, because these two rules
// compare the header byte directly and do not read it through as_digit.
TEST(RallimoEngine, FormatQueries) {
  struct Case { std::uint8_t format; int no_adv, match_tiebreak; };
  const Case cases[] = {{'1', 0, 0}, {'2', 1, 0}, {'3', 0, 0}, {'4', 0, 0}, {'5', 0, 1},
                        {'6', 1, 0}, {'7', 1, 0}, {'8', 1, 0}, {'9', 1, 1}, {9, 0, 0}};
  for (const Case& c : cases) {
    Scorer s;
    // A packet without any codes is still accepted, so the format can be queried before the first
    // point.
    ASSERT_EQ(s.feed(PacketBuilder().format(c.format).build()), 1);
    // The braces turn the byte into an int, so that a failure prints its number and not a
    // character.
    EXPECT_EQ(api().IsNoAdv(s.handle()), c.no_adv) << int{c.format};
    EXPECT_EQ(api().IsMatchTiebreak(s.handle()), c.match_tiebreak) << int{c.format};
  }
}

// Six games of set 1 and one of set 2 have been played, so the trailing F falls in the eighth
// game, which side B serves. It is a first fault and ends no point.
TEST(RallimoEngine, KeystrokeFields) {
  Scorer s;
  ASSERT_EQ(s.feed(PacketBuilder().codes(set_codes(6, 0) + "AAAAF").build()), 1);
  // Both start at 9, which neither call should return, so an output left unwritten is noticed.
  int32_t kind = 9, set = 9;
  EXPECT_EQ(api().GetKSServer(s.handle(), &kind), 3) << "side B serves the second game of set 2";
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(api().GetKSSet(s.handle(), &set), 2);
  EXPECT_EQ(set, 2);
}

}  // namespace
}  // namespace rallimo_test
