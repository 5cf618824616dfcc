// Handles, settings and the small exports, through the loaded library.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "packet_builder.h"
#include "rallimo_library.h"

// Checks that handles, settings and small exports give their documented results when called
// through the loaded library. Tests either take a handle directly or let a Scorer hold it, feed
// packets built from point codes, and compare return values and buffers filled beforehand with
// known marks. The callback tests pass a recorder's address as the user value. The older callback
// type has a 32-bit user value, so its recorders are reached through a global pointer that must be
// set before the packet is fed.
extern "C" size_t rallimo_c_record_size(void);
extern "C" TScoreCallback rallimo_c_callback(void);

namespace rallimo_test {
namespace {

TEST(RallimoHandles, HeaderIsCAndVersionIsFixed) {
  EXPECT_EQ(rallimo_c_record_size(), 99u);
  EXPECT_NE(rallimo_c_callback(), nullptr);
  EXPECT_STREQ(api().GetDllVersion(), "0.6.0.26");
}

// Every handle-taking export with a handle that is not live: null, memory
// without the magic, memory that carries the magic but was never issued, and
// a deleted handle (its memory is freed: reading it would trip the sanitizer).
TEST(RallimoHandles, InvalidHandlesGiveTheirInvalidValues) {
  alignas(8) std::uint8_t zeros[64] = {};
  alignas(8) std::uint8_t forged[64] = {};
  const std::uint32_t magic = 0x0D110200;
  // The magic goes into each of the sixteen 4-byte words, so it is found at whichever aligned
  // offset it is looked for. Refusing this block therefore takes more than a look at its content.
  for (std::size_t at = 0; at + 4 <= sizeof forged; at += 4) std::memcpy(forged + at, &magic, 4);
  TScoreHandle deleted = api().CreateScoreObject();
  ASSERT_NE(deleted, nullptr);
  api().DeleteScoreObject(deleted);

  // The packet is a well-formed one, so a result of 0 below comes from the handle and not from the
  // data.
  const std::vector<std::uint8_t> packet = PacketBuilder().codes("AAAA").build();
  for (TScoreHandle h : {static_cast<TScoreHandle>(nullptr), static_cast<TScoreHandle>(zeros),
                         static_cast<TScoreHandle>(forged), deleted}) {
    SCOPED_TRACE(h == nullptr ? "null" : h == zeros ? "zeros" : h == forged ? "forged" : "deleted");
    char text[8] = "x";
    EXPECT_EQ(api().DoScorePacket(h, packet.data(), static_cast<int32_t>(packet.size()), text), 0);
    EXPECT_EQ(text[0], 'x') << "nothing is written";
    TScoreRecord r;
    // The record and the integers start with marks (0x5A and 77) that a refused call has to leave
    // as they are. Output arguments are untouched on a bad handle, not zeroed.
    std::memset(&r, 0x5A, sizeof r);
    int32_t server = 77, points = 77, kind = 77, set = 77;
    api().ScoreRead(h, &r, &server, &points);
    api().ScoreReadSet(h, &r, 0);
    EXPECT_EQ(r.startMarker, 0x5A);
    EXPECT_EQ(server, 77);
    EXPECT_EQ(points, 77);
    EXPECT_EQ(api().GetPointWinner(h, &kind), -1);
    EXPECT_EQ(kind, 77);
    TStatsTableShort buffer;
    EXPECT_EQ(api().SetStatsData(h, &buffer), nullptr);
    api().EnableStatsData(h, 1);
    EXPECT_EQ(api().GetStatsData(h), nullptr);
    EXPECT_EQ(api().GetStatsData2(h), nullptr);
    EXPECT_EQ(api().ScorerSetCourt(h, 3), -1);
    EXPECT_EQ(api().ScorerGetCourt(h), -1);
    EXPECT_EQ(api().IsSecondServe(h), 0);
    EXPECT_EQ(api().WasSecondServe(h), 0);
    EXPECT_EQ(api().GetPointServer(h), -1);
    EXPECT_EQ(api().IsTiebreak(h), 0);
    EXPECT_EQ(api().GetKSServer(h, &kind), -1);
    EXPECT_EQ(kind, 77);
    EXPECT_EQ(api().GetScore(h, 1, 0, text, sizeof text), nullptr);
    EXPECT_EQ(api().GetPoints(h, 1, 0, text, sizeof text), nullptr);
    EXPECT_EQ(api().GetKSSet(h, &set), 0);
    EXPECT_EQ(set, 77);
    EXPECT_EQ(api().SetScoreCallback(h, rallimo_c_callback(), 1), nullptr);
    EXPECT_EQ(api().SetScoreCallback2(h, nullptr, 1), nullptr);
    EXPECT_EQ(api().GetResultType(h), 0);
    EXPECT_EQ(api().IsNoAdv(h), 0);
    EXPECT_EQ(api().IsMatchTiebreak(h), 0);
    EXPECT_EQ(api().GameDeucePoints(h), 0);
    EXPECT_EQ(api().GameBreakPoints(h), 0);
    // For the deleted handle this is a second delete, and for the two stack blocks a delete of
    // memory that did not come from the heap. Both have to be ignored.
    api().DeleteScoreObject(h);  // harmless
  }
  EXPECT_EQ(std::memcmp(zeros, std::vector<std::uint8_t>(64, 0).data(), 64), 0) << "nothing was written";
}

TEST(RallimoHandles, GameStringsAndTheirRange) {
  struct Case { int32_t index; const char* text; };
  // Indexes 0 to 4 have a text, with the one-character entries padded to two columns. Index 5 and
  // anything outside the range give an empty string rather than null, so the result can be
  // compared as text.
  const Case cases[] = {{0, " 0"}, {1, "15"}, {2, "30"}, {3, "40"}, {4, "A "}, {5, ""},
                        {-1, ""}, {6, ""}, {100, ""}, {INT32_MIN, ""}};
  for (const Case& c : cases) {
    EXPECT_STREQ(api().GameStr(c.index), c.text) << c.index;
    EXPECT_STREQ(api().GameStrT(c.index), c.text) << c.index;
  }
}

TEST(RallimoHandles, CourtMapping) {
  Scorer s;
  struct Case { int32_t set; int32_t previous; int32_t now; };
  // Values above 48, the character '0', are taken as digit characters: 51 becomes 3 and '9'
  // becomes 9. 48 itself stays 48, and 0 and -5 are stored unchanged. The rows depend on their
  // order, since each previous value is what the row before stored; the first is 1, the court of a
  // new scorer.
  const Case cases[] = {{51, 1, 3}, {48, 3, 48}, {49, 48, 1}, {0, 1, 0}, {-5, 0, -5}, {'9', -5, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(api().ScorerSetCourt(s.handle(), c.set), c.previous) << c.set;
    EXPECT_EQ(api().ScorerGetCourt(s.handle()), c.now) << c.set;
  }
}

TEST(RallimoHandles, NewScorerState) {
  Scorer s;
  EXPECT_EQ(api().ScorerGetCourt(s.handle()), 1);
  EXPECT_EQ(api().GetPointServer(s.handle()), -1);
  EXPECT_EQ(api().GetResultType(s.handle()), 0);
  EXPECT_EQ(api().GetStatsData2(s.handle()), nullptr);
  EXPECT_EQ(s.points_played(), 0);
  char text[4] = "abc";
  // A size of 0 or a null buffer gives null, while a usable buffer is returned itself, even before
  // any packet was fed.
  EXPECT_EQ(api().GetScore(s.handle(), 0, 0, text, 0), nullptr);
  EXPECT_EQ(api().GetPoints(s.handle(), 0, 0, nullptr, 4), nullptr);
  EXPECT_EQ(api().GetScore(s.handle(), 0, 0, text, 4), text);
}

TEST(RallimoHandles, ScoreReadSetRangeOfBlocks) {
  Scorer s;
  ASSERT_EQ(s.feed(PacketBuilder().codes("CCCC").build()), 1);
  // A block that is filled has a start marker of 0, as checked below, so 0xEE shows that these
  // indexes did not fill the record.
  for (int block : {6, -1, 100}) EXPECT_EQ(s.block(block).startMarker, 0xEE) << block;
  // Four aces by side A in the first game count in block 0, the match, and in block 1, the first
  // set. Block 2, a set not yet begun, stays at zero.
  EXPECT_EQ(s.block(0).aces[0], 4);
  EXPECT_EQ(s.block(1).aces[0], 4);
  EXPECT_EQ(s.block(2).aces[0], 0);
  EXPECT_EQ(s.block(0).startMarker, 0) << "set blocks hold counters only";
  // There is nothing to compare here: the call passes if it returns with a null record.
  api().ScoreReadSet(s.handle(), nullptr, 0);
}

TEST(RallimoHandles, StatisticsSwitch) {
  Scorer s;
  TStatsTableShort first, second;
  // Registering a buffer also switches statistics on: GetStatsData2 is null on a new scorer and
  // not null after this call. The return value is the buffer registered before, here none.
  EXPECT_EQ(api().SetStatsData(s.handle(), &first), nullptr);
  EXPECT_NE(api().GetStatsData2(s.handle()), nullptr);
  EXPECT_EQ(api().GetStatsData(s.handle()), &first);
  EXPECT_EQ(api().SetStatsData(s.handle(), &second), &first);
  api().EnableStatsData(s.handle(), 0);
  EXPECT_EQ(api().GetStatsData2(s.handle()), nullptr);
  EXPECT_EQ(api().GetStatsData(s.handle()), nullptr) << "the buffer stays registered, statistics are off";
  // Any nonzero value should count as on, hence 5 instead of 1. The second buffer comes back
  // without being registered again.
  api().EnableStatsData(s.handle(), 5);
  EXPECT_EQ(api().GetStatsData(s.handle()), &second);
  // Registering null hands back the old buffer and switches statistics off as well.
  EXPECT_EQ(api().SetStatsData(s.handle(), nullptr), &second);
  EXPECT_EQ(api().GetStatsData2(s.handle()), nullptr);
}

// Callback recorders: the user value carries the recorder.
struct Seen {
  std::vector<int> indexes;
  std::vector<std::string> items;
  std::vector<int> points;
  std::vector<int> kinds;
  int user1 = 0;
};

void SPORTDEVICE_CALL record_v2(int32_t index, intptr_t user, const char* item, int32_t points, int32_t, int32_t kind,
                                int32_t, const TScoreRecord*) {
  auto* seen = reinterpret_cast<Seen*>(user);
  seen->indexes.push_back(index);
  // The text is copied into a string, so the recorder does not depend on how long the library
  // keeps the item.
  seen->items.emplace_back(item);
  seen->points.push_back(points);
  seen->kinds.push_back(kind);
}

// Recorder for the older callback, whose int32_t user value cannot hold a 64-bit pointer. Set it
// before feeding a scorer that uses record_v1, which dereferences it unchecked.
Seen* g_seen_v1 = nullptr;
void SPORTDEVICE_CALL record_v1(int32_t index, int32_t user, int32_t points, int32_t, int32_t kind, int32_t,
                                const TScoreRecord* record) {
  g_seen_v1->indexes.push_back(index);
  g_seen_v1->points.push_back(points);
  g_seen_v1->kinds.push_back(kind);
  g_seen_v1->user1 = user;
  EXPECT_NE(record, nullptr);
}

// Follows one scorer through four callback changes. Both setters share a single active slot: an
// older-style callback occupies it through a forwarder, which is what SetScoreCallback2 reports as
// the previous callback.
TEST(RallimoHandles, OnlyOneCallbackIsActive) {
  Scorer s;
  Seen v1, v2;
  g_seen_v1 = &v1;
  EXPECT_EQ(api().SetScoreCallback(s.handle(), record_v1, 4242), nullptr);
  ASSERT_EQ(s.feed(PacketBuilder().codes("AB").build()), 1);
  EXPECT_EQ(v1.indexes, (std::vector<int>{0, 1}));
  EXPECT_EQ(v1.user1, 4242);
  const TScoreCallback2 forwarder = api().SetScoreCallback2(s.handle(), record_v2, reinterpret_cast<intptr_t>(&v2));
  EXPECT_NE(forwarder, nullptr) << "the forwarder of SetScoreCallback";
  // A packet holds the match from its start, so the indexes begin at 0 again and three codes give
  // three calls, not one for the added point.
  ASSERT_EQ(s.feed(PacketBuilder().codes("ABA").build()), 1);
  EXPECT_EQ(v1.indexes.size(), 2u) << "the first callback no longer fires";
  EXPECT_EQ(v2.indexes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(v2.items, (std::vector<std::string>{"A", "B", "A"}));
  // The older setter returns the last older-style callback even though record_v2 was the active
  // one in between.
  EXPECT_EQ(api().SetScoreCallback(s.handle(), record_v1, 1), record_v1);
  // record_v1 had just been made active again, so the forwarder is returned once more. Null then
  // empties the slot, and the feed that follows must leave both recorders at their old sizes.
  EXPECT_EQ(api().SetScoreCallback2(s.handle(), nullptr, 0), forwarder);
  ASSERT_EQ(s.feed(PacketBuilder().codes("A").build()), 1);
  EXPECT_EQ(v1.indexes.size(), 2u);
  EXPECT_EQ(v2.indexes.size(), 3u);
  g_seen_v1 = nullptr;
}

TEST(RallimoHandles, SecondServeQueriesAgree) {
  Scorer s;
  // Only a single fault leaves a second serve pending. A point after it (FA) or a second fault
  // (FF) ends the point and brings back the first serve.
  for (const char* codes : {"", "F", "FA", "FF"}) {
    ASSERT_EQ(s.feed(PacketBuilder().codes(codes).build()), 1);
    EXPECT_EQ(api().IsSecondServe(s.handle()), std::strcmp(codes, "F") == 0 ? 1 : 0) << codes;
    EXPECT_EQ(api().WasSecondServe(s.handle()), api().IsSecondServe(s.handle())) << codes;
  }
}

// Deleting the scorer from inside its own callback: the replay finishes
// safely and no further callback fires.
struct DeleteInCallback {
  TScoreHandle handle;
  int calls = 0;
};

void SPORTDEVICE_CALL delete_on_second(int32_t, intptr_t user, const char*, int32_t, int32_t, int32_t, int32_t,
                                       const TScoreRecord* record) {
  auto* d = reinterpret_cast<DeleteInCallback*>(user);
  ++d->calls;
  EXPECT_EQ(record->startMarker, 0xF7);
  // The record is read before this line because the scorer may be gone after it. The packet has
  // eight points, so six are left that must not be reported.
  if (d->calls == 2) api().DeleteScoreObject(d->handle);
}

// Carries the test's state to the older callback, which has no room for a pointer in its user
// value.
DeleteInCallback* g_delete_v1 = nullptr;
void SPORTDEVICE_CALL delete_on_second_v1(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const TScoreRecord*) {
  if (++g_delete_v1->calls == 2) api().DeleteScoreObject(g_delete_v1->handle);
}

TEST(RallimoHandles, DeleteFromInsideTheCallbackIsSafe) {
  const std::vector<std::uint8_t> packet = PacketBuilder().codes("AAAABBBB").build();
  {
    // The handle is created directly and not deleted at the end of the block, since the callback
    // does that during the replay.
    DeleteInCallback d{api().CreateScoreObject()};
    api().SetScoreCallback2(d.handle, delete_on_second, reinterpret_cast<intptr_t>(&d));
    // The replay still reports success although its scorer was deleted at the second point.
    EXPECT_EQ(api().DoScorePacket(d.handle, packet.data(), static_cast<int32_t>(packet.size()), nullptr), 1);
    EXPECT_EQ(d.calls, 2);
    EXPECT_EQ(api().ScorerGetCourt(d.handle), -1) << "the handle is gone";
  }
  {
    DeleteInCallback d{api().CreateScoreObject()};
    g_delete_v1 = &d;
    api().SetScoreCallback(d.handle, delete_on_second_v1, 0);
    EXPECT_EQ(api().DoScorePacket(d.handle, packet.data(), static_cast<int32_t>(packet.size()), nullptr), 1);
    EXPECT_EQ(d.calls, 2);
    g_delete_v1 = nullptr;
  }
}

// A replay started from the scorer's own callback is refused.
struct Nested {
  TScoreHandle handle;
  std::vector<std::uint8_t> packet;
  // Starts at -1, which is neither refusal nor success, so a 0 proves that the nested call was
  // made and turned down.
  int result = -1;
};

void SPORTDEVICE_CALL replay_again(int32_t index, intptr_t user, const char*, int32_t, int32_t, int32_t, int32_t,
                                   const TScoreRecord*) {
  auto* n = reinterpret_cast<Nested*>(user);
  // One attempt at the first code is enough, and it leaves a single result to check.
  if (index == 0) n->result = api().DoScorePacket(n->handle, n->packet.data(), static_cast<int32_t>(n->packet.size()), nullptr);
}

TEST(RallimoHandles, NestedReplayOfTheSameScorerIsRefused) {
  Scorer s;
  Nested n{s.handle(), PacketBuilder().codes("BBBB").build()};
  api().SetScoreCallback2(s.handle(), replay_again, reinterpret_cast<intptr_t>(&n));
  ASSERT_EQ(s.feed(PacketBuilder().codes("AAAA").build()), 1);
  EXPECT_EQ(n.result, 0);
  // The outer packet gives side A a game and the nested one would give it to side B. A score of
  // 1-0 shows that the refused call did not disturb the replay in progress.
  EXPECT_EQ(s.record().games[0][0], 1);
  EXPECT_EQ(s.record().games[0][1], 0);
}

}  // namespace
}  // namespace rallimo_test
