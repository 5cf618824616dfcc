// Packets of any length and content: the documented results and nothing read
// or written out of bounds (run under the address sanitizer). Each packet is
// an exact-size heap buffer so that an over-read is caught.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

// Feeds malformed, oversized and random packets and checks that results, records and callback
// arguments stay within their ranges. Checker is the callback: it compares each index with its own
// count of calls, so calls must be set to 0 before each packet. It also queries the scorer while
// the replay is still running. Each packet goes through feed_exact, and an accepted one is
// followed by check_accepted, which examines the final record. One test uses named cases with
// known results, the other thousands of generated packets whose result is not known beforehand.
struct Checker {
  TScoreHandle handle = nullptr;
  int calls = 0;
  static void SPORTDEVICE_CALL on(int32_t index, intptr_t user, const char* item, int32_t points, int32_t winner,
                                  int32_t kind, int32_t server, const TScoreRecord* record) {
    auto* c = reinterpret_cast<Checker*>(user);
    EXPECT_EQ(index, c->calls);
    ++c->calls;
    EXPECT_LE(std::strlen(item), 78u);
    EXPECT_GE(points, 0);
    EXPECT_TRUE(winner >= -1 && winner <= 1);
    EXPECT_TRUE(kind >= -1 && kind <= 4);
    EXPECT_TRUE(server >= 0 && server <= 3);
    EXPECT_EQ(record->endMarker, 0xF0);
    // The queries run against a half-replayed match, including player index -1. Their results are
    // not compared, because what matters is that they stay within the buffers at any point of the
    // replay.
    char text[16];
    api().GetScore(c->handle, 1, -1, text, sizeof text);
    api().GetPoints(c->handle, 1, -1, text, sizeof text);
    int32_t k = 0;
    api().GetKSServer(c->handle, &k);
  }
};

// Rules that hold for the record after any accepted packet, however senseless its content. Call it
// only after a result of 1.
void check_accepted(const Scorer& s) {
  const TScoreRecord r = s.record();
  EXPECT_EQ(r.startMarker, 0xF7);
  EXPECT_EQ(r.endMarker, 0xF0);
  EXPECT_EQ(r.typeMarker, 0x62);
  EXPECT_GE(r.setNumber, 1);
  EXPECT_LE(r.setNumber, 5);
  EXPECT_GE(r.matchState, 1);
  EXPECT_LE(r.matchState, 11);
  EXPECT_LT(r.rotationIndex, 4);
  EXPECT_LT(r.checksum, 128);
  // The mask 0x7D covers every bit except 0x02 and 0x80, so only those two may be set.
  EXPECT_EQ(r.flags & 0x7D, 0);
  for (const auto& d : r.setDuration) EXPECT_LE(d[0], 23);
}

// Copies the packet to the heap and feeds it. An empty packet still gets one byte of storage but
// is passed with length 0, so the length is what has to refuse it.
int feed_exact(const Scorer& s, const std::vector<std::uint8_t>& bytes, char* text) {
  // A fresh allocation of exactly the packet's size.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.empty() ? 1 : bytes.size()]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  return api().DoScorePacket(s.handle(), exact.get(), static_cast<std::int32_t>(bytes.size()), text);
}

TEST(RallimoHostilePackets, NamedCases) {
  struct Case { const char* name; std::vector<std::uint8_t> packet; int32_t court; int expected; };
  std::vector<std::uint8_t> no_terminators = PacketBuilder().doubles().codes("AAAA").build();
  // Overwrites bytes 10 to 89 with a letter, leaving no zero byte in that stretch to end a text.
  for (int field = 10; field < 90; ++field) no_terminators[static_cast<std::size_t>(field)] = 'x';
  // At 24 points for a 6-0 set, 700 points would fill 29 sets. Without a limit on the sets byte,
  // the replay would run far beyond the five sets a record has room for.
  const std::string many = std::string(700, 'A') + std::string(700, 'B');
  // The court column is the court given to the scorer, which has to agree with the packet's court
  // byte; packets made of 0xFF therefore need court 255. The length cases show the upper limit:
  // 2000 bytes are accepted and 2001 refused.
  const Case cases[] = {
      {"empty", {}, 1, 0},
      {"one byte", {0xFF}, 1, 0},
      {"98 bytes of 0xFF", std::vector<std::uint8_t>(98, 0xFF), 255, 0},
      {"all 0xFF, 500 bytes", std::vector<std::uint8_t>(500, 0xFF), 255, 1},
      {"all 0xFF, 2000 bytes", std::vector<std::uint8_t>(2000, 0xFF), 255, 1},
      {"all 0xFF, 2001 bytes", std::vector<std::uint8_t>(2001, 0xFF), 255, 0},
      {"sets byte 9", PacketBuilder().sets('9').codes(many).build(), 1, 1},
      {"sets byte 200", PacketBuilder().sets(200).codes(many).build(), 1, 1},
      {"sets byte 0", PacketBuilder().sets(0).format('5').codes(many).build(), 1, 1},
      {"sets byte 1 with a match tie-break", PacketBuilder().sets('1').format('9').codes(many).build(), 1, 1},
      {"court byte 255", PacketBuilder().court(255).codes("AB").build(), 255, 1},
      {"court byte 100", PacketBuilder().court(100).codes("AB").build(), 100, 1},
      {"names without terminators", no_terminators, 1, 1},
      {"unterminated command to the end", PacketBuilder().codes(std::string("AA<") + std::string(1500, 'Z')).build(), 1, 1},
      {"openers only", PacketBuilder().codes(std::string(1599, '<')).build(), 1, 1},
      {"closers only", PacketBuilder().codes(std::string(1599, '>')).build(), 1, 1},
      {"tie-break command every game", PacketBuilder().codes(repeat(command("Z2", 15) + "AAAAAAA", 60)).build(), 1, 1},
      {"swaps and faults", PacketBuilder().doubles().codes(repeat("SFSLFNVC", 190)).build(), 1, 1},
  };
  for (const Case& c : cases) {
    // Each case has its own scorer, so nothing left by one packet can help or spoil the next.
    Scorer s(c.court);
    Checker checker{s.handle()};
    api().SetScoreCallback2(s.handle(), &Checker::on, reinterpret_cast<intptr_t>(&checker));
    // A registered buffer switches statistics on, so the counting code meets the same packets.
    TStatsTableShort stats;
    api().SetStatsData(s.handle(), &stats);
    char text[RALLIMO_MESSAGE_TEXT_SIZE];
    EXPECT_EQ(feed_exact(s, c.packet, text), c.expected) << c.name;
    if (c.expected == 1) {
      SCOPED_TRACE(c.name);
      check_accepted(s);
      EXPECT_NE(api().GetStatsData(s.handle()), nullptr);
    }
  }
}

TEST(RallimoHostilePackets, RandomisedPackets) {
  // The seed is fixed, so a failing round number leads back to the same packet on a later run with
  // the same standard library.
  std::mt19937 random(20240501);
  const std::string alphabet = "ABCFGHLNPQSTUVZ<>012dDrRSXx";
  // One scorer serves all 3000 rounds on purpose: whatever a packet leaves behind is there when
  // the next one arrives.
  Scorer s;
  Checker checker{s.handle()};
  api().SetScoreCallback2(s.handle(), &Checker::on, reinterpret_cast<intptr_t>(&checker));
  api().EnableStatsData(s.handle(), 1);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> p;
    const int kind = round % 3;
    if (kind == 0) {
      // Raw bytes of any length, the court byte sometimes right.
      p.resize(std::uniform_int_distribution<std::size_t>(0, 2100)(random));
      for (auto& b : p) b = static_cast<std::uint8_t>(random());
      // The size test ensures that byte 302 exists. A random court byte would seldom match, and
      // nearly all raw packets would then be refused before their content mattered.
      if (p.size() > 302 && random() % 2 == 0) p[302] = '1';
    } else {
      // A header with random rule bytes and codes from the alphabet.
      PacketBuilder b;
      // Half the format bytes lie between '0' and ':', around the known format digits, and the
      // rest can be any byte.
      b.sets(static_cast<std::uint8_t>(random())).format(static_cast<std::uint8_t>(random() % 2 ? '0' + random() % 11 : random()));
      b.set(208, static_cast<std::uint8_t>('1' + random() % 2)).first_server(static_cast<std::uint8_t>('0' + random() % 6));
      b.final_set_advantage(static_cast<std::uint8_t>('0' + random() % 3));
      for (int k = 1; k <= 5; ++k) {
        // Read as year, month, day, hour, minute and second, these ranges reach past both ends of
        // the calendar, for example month 0 or 13 and hour 25.
        b.set_start(k, {static_cast<int>(random() % 4000), static_cast<int>(random() % 14),
                        static_cast<int>(random() % 33), static_cast<int>(random() % 26),
                        static_cast<int>(random() % 61), static_cast<int>(random() % 61)});
      }
      std::string codes(std::uniform_int_distribution<std::size_t>(0, 1700)(random), 'A');
      // Kind 1 mixes points, faults, command brackets and stray characters. Kind 2 has just A and
      // B, so every code is a point and the match gets much further.
      for (auto& ch : codes) ch = kind == 1 ? alphabet[random() % alphabet.size()] : "AB"[random() % 2];
      b.codes(codes);
      p = b.build();
      // One packet in eight is cut at a random place, possibly to nothing, so that headers and
      // codes end halfway.
      if (random() % 8 == 0) p.resize(std::uniform_int_distribution<std::size_t>(0, p.size())(random));
    }
    checker.calls = 0;
    char text[RALLIMO_MESSAGE_TEXT_SIZE];
    const int result = feed_exact(s, p, text);
    if (result == 1) {
      ++accepted;
      check_accepted(s);
    } else {
      // A refusal has to come before the replay starts, so not a single callback is allowed.
      EXPECT_EQ(checker.calls, 0);
    }
    // Stops at the first bad round, including failures raised inside the callback, which would
    // otherwise repeat for thousands of packets.
    if (HasFailure()) {
      ADD_FAILURE() << "round " << round;
      break;
    }
  }
  // Guards against a run that proves nothing because nearly every packet was refused.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace rallimo_test
