// Whole matches played through the library, one packet per match so far.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

// Plays complete matches written as strings of point codes and checks the final record, the
// counters and the reported servers. set_codes writes one set: it alternates games between the
// sides up to the lower score, then gives the rest to the leader. Tests join such sets, feed them
// as a single packet and count or inspect points through a callback. The order of the games
// matters, since it decides when a set ends and who serves.
std::string set_codes(int a, int b) {
  std::string codes;
  const int pairs = a < b ? a : b;
  for (int i = 0; i < pairs; ++i) codes += games_for('A', 1) + games_for('B', 1);
  codes += a > b ? games_for('A', a - pairs) : games_for('B', b - pairs);
  return codes;
}

struct Count {
  int calls = 0;
  static void SPORTDEVICE_CALL on(int32_t, intptr_t user, const char*, int32_t, int32_t, int32_t, int32_t,
                                  const TScoreRecord*) {
    ++reinterpret_cast<Count*>(user)->calls;
  }
};

TEST(RallimoMatches, BestOfFiveWithTiebreaksAndAdvantageFinalSet) {
  const std::string codes = set_codes(6, 6) + "ABABABABABAA"   // 7-6 (7-5)
                            + set_codes(4, 6)                   // 4-6
                            + set_codes(6, 6) + "ABABABBBBB"    // 6-7 (3-7)
                            + set_codes(6, 3)                   // 6-3
                            + set_codes(10, 8);                 // 10-8, no tie-break in the final set
  // Best of five with an advantage final set, which is why the fifth set can pass 6-6 and end at
  // 10-8.
  PacketBuilder packet;
  packet.sets('5').format('1').final_set_advantage('1').codes(codes);
  Scorer s;
  Count count;
  api().SetScoreCallback2(s.handle(), &Count::on, reinterpret_cast<intptr_t>(&count));
  ASSERT_EQ(s.feed(packet.build()), 1);
  const TScoreRecord r = s.record();
  EXPECT_EQ(r.setsWon[0], 3);
  EXPECT_EQ(r.setsWon[1], 2);
  const int games[5][2] = {{7, 6}, {4, 6}, {6, 7}, {6, 3}, {10, 8}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(r.games[k][0], games[k][0]) << k;
    EXPECT_EQ(r.games[k][1], games[k][1]) << k;
  }
  EXPECT_EQ(r.tiebreakPoints[0][0], 7);
  EXPECT_EQ(r.tiebreakPoints[0][1], 5);
  EXPECT_EQ(r.tiebreakPoints[2][0], 3);
  EXPECT_EQ(r.tiebreakPoints[2][1], 7);
  // The fifth set had no tie-break, so its tie-break points stay 0.
  EXPECT_EQ(r.tiebreakPoints[4][0], 0);
  EXPECT_EQ(r.matchState, 6);
  EXPECT_EQ(r.setNumber, 5);
  EXPECT_EQ(api().GetResultType(s.handle()), 1);
  // The string has no faults or commands, so each code is one point and one callback. Its length
  // is therefore the expected total for all the counters below.
  EXPECT_EQ(s.points_played(), static_cast<int>(codes.size()));
  EXPECT_EQ(count.calls, static_cast<int>(codes.size()));
  EXPECT_EQ(r.pointsWon[0] + r.pointsWon[1], s.points_played());
  EXPECT_EQ(r.servicePoints[0] + r.servicePoints[1], s.points_played());
  int per_set = 0;
  // Blocks 1 to 5 are the sets. Their points have to add up to the match total, so none is lost or
  // counted twice where one set passes into the next.
  for (int k = 1; k <= 5; ++k) per_set += s.block(k).pointsWon[0] + s.block(k).pointsWon[1];
  EXPECT_EQ(per_set, s.points_played());
  // Side A won three sets and the match, so it had at least one set point in each of them and one
  // match point.
  EXPECT_GE(r.setPoints[0], 3);
  EXPECT_GE(r.matchPoints[0], 1);

  // Codes after the end of the match are neither scored nor reported.
  count.calls = 0;
  // The whole match is replayed with eight more codes at its end. The count was reset, so reaching
  // codes.size() again shows that the extra points were ignored.
  ASSERT_EQ(s.feed(packet.codes("BBBBBBBB").build()), 1);
  EXPECT_EQ(count.calls, static_cast<int>(codes.size()));
  EXPECT_EQ(s.record().setsWon[1], 2);
}

struct Servers {
  std::vector<int> point_servers;
  TScoreHandle handle = nullptr;
  static void SPORTDEVICE_CALL on(int32_t, intptr_t user, const char* item, int32_t, int32_t, int32_t, int32_t,
                                  const TScoreRecord*) {
    auto* s = reinterpret_cast<Servers*>(user);
    // A partner swap is reported through the callback too, so commands are left out and only
    // points add a server.
    if (item[0] == 'A' || item[0] == 'B') s->point_servers.push_back(api().GetPointServer(s->handle));
  }
};

TEST(RallimoMatches, DoublesWithPartnerSwaps) {
  // Side A opens with its second player ("S"); side B swaps at the start of set 2.
  const std::string codes = std::string("S") + set_codes(6, 3) + std::string("S") + "BBBB" + set_codes(6, 3);
  Scorer s;
  Servers servers;
  servers.handle = s.handle();
  api().SetScoreCallback2(s.handle(), &Servers::on, reinterpret_cast<intptr_t>(&servers));
  // The second set opens with a game for side B followed by a 6-3 run, hence the 6-4 expected
  // below.
  ASSERT_EQ(s.feed(PacketBuilder().doubles().codes(codes).build()), 1);
  const TScoreRecord r = s.record();
  EXPECT_EQ(r.matchState, 6);
  EXPECT_EQ(r.setsWon[0], 2);
  EXPECT_EQ(r.games[1][0], 6);
  EXPECT_EQ(r.games[1][1], 4);
  // First games: A2, B1, A1, B2, then the same order again.
  const std::vector<int> first_games(servers.point_servers.begin(), servers.point_servers.begin() + 20);
  std::vector<int> expected;
  // Servers 0 and 1 are side A's players, 2 and 3 side B's. Every game here is won to love, so
  // each server appears four times and five games make the first 20 points.
  for (int server : {1, 2, 0, 3, 1}) expected.insert(expected.end(), 4, server);
  EXPECT_EQ(first_games, expected);
  // Set 2, game 1: B1 was due, B2 serves after the swap.
  const std::vector<int> swapped(servers.point_servers.begin() + 36, servers.point_servers.begin() + 40);
  // The first set has nine games of four points, so points 36 to 39 are the opening game of the
  // second set.
  EXPECT_EQ(swapped, std::vector<int>(4, 3));
}

TEST(RallimoMatches, EachFormatToTheEnd) {
  struct Case { std::uint8_t format; std::string codes; int sets_a, sets_b; std::uint8_t state; };
  const std::string one_set_all = set_codes(6, 0) + set_codes(0, 6);
  // Each row's codes stop at the point that ends the match. Formats 5 and 9 reach one set all and
  // are then decided by ten straight points instead of a third set. The state is 6 when side A
  // wins and 7 when side B wins.
  const Case cases[] = {
      {'1', set_codes(6, 2) + set_codes(3, 6) + set_codes(7, 5), 2, 1, 6},
      {'2', set_codes(6, 4) + set_codes(6, 4), 2, 0, 6},
      {'3', set_codes(2, 4) + set_codes(1, 4), 0, 2, 7},
      {'4', set_codes(8, 5), 1, 0, 6},
      {'5', one_set_all + std::string(10, 'B'), 1, 2, 7},
      {'6', set_codes(99, 50), 1, 0, 6},
      {'7', set_codes(5, 3) + set_codes(5, 2), 2, 0, 6},
      {'8', set_codes(4, 6) + set_codes(6, 0) + set_codes(6, 1), 2, 1, 6},
      {'9', one_set_all + std::string(10, 'A'), 2, 1, 6},
  };
  for (const Case& c : cases) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().format(c.format).codes(c.codes).build()), 1) << c.format;
    const TScoreRecord r = s.record();
    EXPECT_EQ(r.setsWon[0], c.sets_a) << c.format;
    EXPECT_EQ(r.setsWon[1], c.sets_b) << c.format;
    EXPECT_EQ(r.matchState, c.state) << c.format;
    EXPECT_EQ(api().GetResultType(s.handle()), 1) << c.format;
    // The subtraction turns the state into a side, 6 into 0 and 7 into 1. A null pointer for the
    // kind is allowed.
    EXPECT_EQ(api().GetPointWinner(s.handle(), nullptr), c.state - 6) << c.format;
  }
}

}  // namespace
}  // namespace rallimo_test
