// Packet intake and replay: lengths, courts, header fields, commands, callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

struct Event {
  int index;
  std::string item;
  int points;
  int winner;
  int kind;
  int server;
};

// Collects callbacks in order. Its address is handed over as the user value, so the object must
// stay in place while packets are fed.
struct Events {
  std::vector<Event> list;
  static void SPORTDEVICE_CALL on(int32_t index, intptr_t user, const char* item, int32_t points, int32_t winner,
                                  int32_t kind, int32_t server, const TScoreRecord* record) {
    // Checked at each callback: the first set's duration is still zero during the replay, since
    // durations are filled in afterwards.
    EXPECT_EQ(record->setDuration[0][0] + record->setDuration[0][1] + record->setDuration[0][2], 0);
    reinterpret_cast<Events*>(user)->list.push_back({index, item, points, winner, kind, server});
  }
  void attach(const Scorer& s) { api().SetScoreCallback2(s.handle(), &Events::on, reinterpret_cast<intptr_t>(this)); }
};

// The court byte sits at 302, so it exists from 303 bytes on; shorter packets are blanks only.
std::vector<std::uint8_t> sized(std::size_t significant, std::uint8_t court = '1') {
  std::vector<std::uint8_t> p(significant, ' ');
  if (significant > 302) p[302] = court;
  return p;
}

TEST(RallimoReplay, LengthRules) {
  struct Case { const char* name; std::vector<std::uint8_t> packet; int32_t length; int expected; };
  std::vector<std::uint8_t> trailing = sized(303);
  trailing.resize(600, 0);
  // 401 header bytes and 1599 codes make 2000 significant bytes, still accepted; the 1000 zeros
  // after them do not count. N scores no point, so accepted packets leave 0 points played.
  std::vector<std::uint8_t> long_with_zeros = PacketBuilder().codes(std::string(1599, 'N')).build();
  long_with_zeros.resize(3000, 0);
  // 98 bytes fall short of the minimum. 99 pass it, but the absent court byte reads as 0, which
  // does not match court 1; the court 0 scorer below accepts the same packet.
  const Case cases[] = {
      {"98 significant bytes", sized(98), 98, 0},
      {"99 bytes, court byte beyond the packet (0)", sized(99), 99, 0},
      {"303 bytes with the court", sized(303), 303, 1},
      {"trailing zeros dropped", trailing, 600, 1},
      {"a negative length", sized(303), -1, 0},
      {"2000 significant bytes", PacketBuilder().codes(std::string(1599, 'N')).build(), 2000, 1},
      {"2000 after trailing zeros", long_with_zeros, 3000, 1},
      {"2001 significant bytes", PacketBuilder().codes(std::string(1600, 'N')).build(), 2001, 0},
  };
  for (const Case& c : cases) {
    Scorer s;
    // Text put in beforehand shows that a refused packet empties the buffer and does not just
    // leave it alone.
    char text[RALLIMO_MESSAGE_TEXT_SIZE] = "junk";
    EXPECT_EQ(api().DoScorePacket(s.handle(), c.packet.data(), c.length, text), c.expected) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(text[0], '\0') << c.name << ": emptied, nothing composed";
    }
    const TScoreRecord r = s.record();
    if (c.expected == 1) {
      EXPECT_EQ(r.matchState, 1) << c.name;
      EXPECT_EQ(r.setNumber, 1) << c.name;
      EXPECT_EQ(s.points_played(), 0) << c.name;
    } else {
      EXPECT_EQ(r.startMarker, 0) << c.name << ": nothing taken in";
    }
  }
  Scorer s;
  EXPECT_EQ(api().DoScorePacket(s.handle(), nullptr, 500, nullptr), 0);
  Scorer court_zero(0);
  EXPECT_EQ(court_zero.feed(sized(99)), 1) << "a short packet's court byte reads as 0";
}

TEST(RallimoReplay, ForeignCourtChangesNothing) {
  Scorer s;
  TStatsTableShort stats;
  api().SetStatsData(s.handle(), &stats);
  // Side A wins a game; then side B serves a fault and an ace and wins another point, so record,
  // block and point count all hold something that a foreign packet could change.
  ASSERT_EQ(s.feed(PacketBuilder().codes("AAAAFCB").build()), 1);
  const TScoreRecord before = s.record();
  const TScoreRecord block_before = s.block(1);
  const int points_before = s.points_played();
  const int point_server_before = api().GetPointServer(s.handle());
  // Court 1 is matched by '1', which is 49. The last value is 97, and 97 less 48 is 49 again, so
  // taking '0' off twice would let it through.
  for (int court : {int{'2'}, int{'0'}, 0xFF, 49 + 48}) {
    EXPECT_EQ(s.feed(PacketBuilder().court(static_cast<std::uint8_t>(court)).codes("BBBBBBBB").build()), 0) << court;
    const TScoreRecord after = s.record();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    const TScoreRecord block_after = s.block(1);
    EXPECT_EQ(std::memcmp(&block_before, &block_after, sizeof block_before), 0);
    EXPECT_EQ(s.points_played(), points_before);
    EXPECT_EQ(api().GetPointServer(s.handle()), point_server_before);
  }
  Scorer nine(57);  // '9'
  EXPECT_EQ(nine.feed(PacketBuilder().court('9').codes("A").build()), 1);
  Scorer high(248);
  EXPECT_EQ(high.feed(PacketBuilder().court(248).build()), 1) << "both map to 200";
}

TEST(RallimoReplay, FourCodesAFromTheFirstCode) {
  Scorer s;
  Events e;
  e.attach(s);
  ASSERT_EQ(s.feed(PacketBuilder().codes("AAAA").build()), 1);
  ASSERT_EQ(e.list.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e.list[i].index, i);
    EXPECT_EQ(e.list[i].item, "A");
    EXPECT_EQ(e.list[i].points, i + 1);
    EXPECT_EQ(e.list[i].winner, 0);
    EXPECT_EQ(e.list[i].kind, 1);
  }
  // The callback reports the state after the code: the third point leaves side A serving, while
  // the fourth ends the game and already shows the next server.
  EXPECT_EQ(e.list[2].server, 0);
  EXPECT_EQ(e.list[3].server, 3) << "side B serves the second game";
  EXPECT_EQ(s.record().games[0][0], 1);
  ASSERT_EQ(s.feed(PacketBuilder().codes("A").build()), 1);
  EXPECT_EQ(e.list.back().index, 0) << "indexes restart with each packet";
}

TEST(RallimoReplay, RecordHeaderFields) {
  Scorer s(4);
  // Bytes 213 to 221 are three groups of three: "12x", "3! " and "059". The first two bytes make
  // the number, 12 and 5, and a last byte below '0' turns it into 0.
  const auto packet = PacketBuilder().court('4').text(5, "wxyz").set(9, 'q').text(213, "12x3! 059").doubles().build();
  ASSERT_EQ(s.feed(packet), 1);
  const TScoreRecord r = s.record();
  EXPECT_EQ(r.startMarker, 0xF7);
  EXPECT_EQ(r.typeMarker, 0x62);
  EXPECT_EQ(r.endMarker, 0xF0);
  EXPECT_EQ(r.court, 4);
  EXPECT_EQ(r.courtCopy, 4);
  EXPECT_EQ(std::memcmp(r.headerBytes5to8, "wxyz", 4), 0);
  EXPECT_EQ(r.headerByte9, 'q');
  EXPECT_EQ(r.headerNumbers[0], 12);
  EXPECT_EQ(r.headerNumbers[1], 0) << "third byte, a blank, is below '0'";
  EXPECT_EQ(r.headerNumbers[2], 5) << "'0', '5', '9'";
  EXPECT_EQ(r.serveOrder, 0xD8);
  EXPECT_EQ(r.rotationIndex, 0);
}

TEST(RallimoReplay, ChecksumOfTheRecord) {
  Scorer s;
  ASSERT_EQ(s.feed(PacketBuilder()
                       .set_start(1, {2024, 5, 1, 10, 0, 0})
                       .set_end(1, {2024, 5, 1, 10, 40, 0})
                       .set_start(2, {2024, 5, 1, 10, 45, 0})
                       .codes(games_for('A', 6) + "BAB")
                       .build()),
            1);
  TScoreRecord r = s.record();
  EXPECT_EQ(r.setDuration[0][1], 40) << "durations are filled after the checksum";
  // The sum was taken while the durations were zero, so they are zeroed again before it is
  // repeated.
  std::memset(r.setDuration, 0, sizeof r.setDuration);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
  // The sum of the first 97 bytes modulo 128: a total of 300 would give 44.
  EXPECT_EQ(r.checksum, std::accumulate(bytes, bytes + 97, 0u) % 128);
}

TEST(RallimoReplay, FirstServerByte) {
  struct Case { std::uint8_t byte; bool doubles; int server; std::uint8_t flags; };
  // In singles '2' to '4' let side B serve first, reported as 3; in doubles its first server is
  // reported as 2. '0' and '5' lie outside the range and act like '1'.
  const Case cases[] = {{'1', false, 0, 0x00}, {'2', false, 3, 0x02}, {'3', false, 3, 0x02}, {'4', false, 3, 0x02},
                        {'0', false, 0, 0x00}, {'5', false, 0, 0x00}, {'1', true, 0, 0x00}, {'2', true, 2, 0x02},
                        {'4', true, 2, 0x02}};
  for (const Case& c : cases) {
    Scorer s;
    PacketBuilder b;
    b.first_server(c.byte);
    if (c.doubles) b.doubles();
    ASSERT_EQ(s.feed(b.build()), 1);
    EXPECT_EQ(s.server(), c.server) << c.byte;
    EXPECT_EQ(s.record().flags, c.flags) << c.byte;
    ASSERT_EQ(s.feed(b.codes("A").build()), 1);
    EXPECT_EQ(api().GetPointServer(s.handle()), c.server) << c.byte;
  }
}

TEST(RallimoReplay, UnknownLetterIsReportedOnly) {
  Scorer s;
  Events e;
  e.attach(s);
  ASSERT_EQ(s.feed(PacketBuilder().codes("AX").build()), 1);
  ASSERT_EQ(e.list.size(), 2u);
  EXPECT_EQ(e.list[1].item, "X");
  EXPECT_EQ(e.list[1].kind, -1);
  EXPECT_EQ(e.list[1].points, 1);
  int32_t kind = 0;
  // The kind belongs to the last code, so X replaces the point's 1 by -1 while the score stays at
  // one point.
  EXPECT_EQ(api().GetKSServer(s.handle(), &kind), 0);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(s.record().gamePoints[0], 1);
}

// Commands: a table of command texts and what each leaves behind.
TEST(RallimoReplay, Commands) {
  // `callbacks` counts one per letter and one per finished command, even a command without effect,
  // up to where the replay ends.
  struct Case {
    const char* name;
    std::string codes;
    std::size_t callbacks;
    std::uint8_t state;
    int winner;
    int kind;     // keystroke kind after the packet
    int result;
  };
  const std::string z0 = command("Z0", 12);
  // In the first case A, A, the command and B give 4 callbacks, and B's point ends the match with
  // state 11. The selector letter is read at byte 11 of the command: in "<S.........>D" that byte
  // is the closer itself, and "<S........>D" has ended at byte 10, so D is a plain unknown letter
  // both times. After a close, default or retirement the codes that follow give no callbacks.
  const Case cases[] = {
      {"deciding point, then the point ends the match", std::string("AA") + z0 + "B", 4, 11, 1, 1, 6},
      {"a 4-byte deciding point does nothing", "AA<Z0>B", 4, 1, 1, 1, 0},
      {"a 10-byte command does nothing", std::string("AA") + command("Z11", 10) + "B", 4, 1, 1, 1, 0},
      {"match closed for side A ends the replay", std::string("B") + command("Z11", 12) + "BBBB", 2, 6, 0, -1, 1},
      {"match closed for side B", command("Z12", 11) + "A", 1, 7, 1, -1, 1},
      {"closed after a deciding point", z0 + command("Z12", 11), 2, 11, 1, -1, 6},
      {"default for B", std::string("A") + command("S.........D", 13) + "A", 2, 9, 1, 4, 2},
      {"retirement for B", command("S.........R", 13), 1, 9, 1, 4, 3},
      {"default for A", command("S.........d", 13), 1, 8, 0, 4, 2},
      {"retirement for A", command("S.........r", 13), 1, 8, 0, 4, 3},
      {"text-only selectors", command("S.........H", 13) + command("S.........K", 13) + command("S.........O", 20), 3, 1, -1, -1, 0},
      {"selector on the closer's position is not a selector", "<S.........>D", 2, 1, -1, -1, 0},
      {"the byte after an 11-byte command is not its selector", "<S........>D", 2, 1, -1, -1, 0},
      {"unterminated command gives no callback", "A<S.........D", 1, 1, 0, -1, 0},
      {"unknown command letter", command("Q1", 40), 1, 1, -1, -1, 0},
  };
  for (const Case& c : cases) {
    Scorer s;
    Events e;
    e.attach(s);
    ASSERT_EQ(s.feed(PacketBuilder().codes(c.codes).build()), 1) << c.name;
    EXPECT_EQ(e.list.size(), c.callbacks) << c.name;
    EXPECT_EQ(s.record().matchState, c.state) << c.name;
    int32_t kind = 99;
    EXPECT_EQ(api().GetPointWinner(s.handle(), nullptr), c.winner) << c.name;
    api().GetKSServer(s.handle(), &kind);
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(api().GetResultType(s.handle()), c.result) << c.name;
  }
}

TEST(RallimoReplay, CommandItemTextAndDecidingPointCounters) {
  Scorer s;
  Events e;
  e.attach(s);
  const std::string z0 = command("Z0", 12);
  ASSERT_EQ(s.feed(PacketBuilder().codes(z0).build()), 1);
  ASSERT_EQ(e.list.size(), 1u);
  EXPECT_EQ(e.list[0].item, z0);
  // After a deciding-point command either side can win with the next point, so both hold one match
  // point.
  EXPECT_EQ(s.record().matchPoints[0], 1);
  EXPECT_EQ(s.record().matchPoints[1], 1);
  EXPECT_EQ(s.block(0).matchPoints[1], 1);
  EXPECT_EQ(s.block(1).matchPoints[0], 1);

  // A command longer than 78 characters is cut in the item; its selectors still count.
  const std::string long_default = command("S.........D", 120);
  ASSERT_EQ(s.feed(PacketBuilder().codes(long_default).build()), 1);
  // The list keeps growing across packets, while the scorer starts the match anew: the earlier
  // deciding point is gone, so the default gives state 9 and not 11.
  ASSERT_EQ(e.list.size(), 2u);
  EXPECT_EQ(e.list[1].item, long_default.substr(0, 78));
  EXPECT_EQ(s.record().matchState, 9);
  // After a cut command the next item starts empty.
  ASSERT_EQ(s.feed(PacketBuilder().codes(command("Q", 100) + "A").build()), 1);
  EXPECT_EQ(e.list.back().item, "A");
}

TEST(RallimoReplay, TiebreakCommandNeedsFifteenBytes) {
  // 14 is the last length without effect, 15 the first with it, and 30 shows that longer commands
  // work too. Starting the tie-break takes the game's points from 2 back to 0.
  for (std::size_t length : {14u, 15u, 30u}) {
    Scorer s;
    ASSERT_EQ(s.feed(PacketBuilder().codes(std::string("AA") + command("Z2", length)).build()), 1);
    const TScoreRecord r = s.record();
    const bool started = length >= 15;
    EXPECT_EQ(api().IsTiebreak(s.handle()), started ? 1 : 0) << length;
    EXPECT_EQ(r.gamePoints[0], started ? 0 : 2) << length;
  }
  // From then on every game end starts a tie-break.
  Scorer s;
  // Seven A win the tie-break 7-0 and with it the set. Four more win an ordinary first game of set
  // two, after which the next tie-break begins at once.
  ASSERT_EQ(s.feed(PacketBuilder().codes(command("Z2", 15) + std::string(7, 'A') + "AAAA").build()), 1);
  EXPECT_EQ(s.record().setsWon[0], 1) << "the tie-break won the set";
  EXPECT_EQ(s.record().games[1][0], 1);
  EXPECT_EQ(api().IsTiebreak(s.handle()), 1);
}

}  // namespace
}  // namespace rallimo_test
