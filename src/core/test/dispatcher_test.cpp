// The dispatcher fed directly with received messages (no link): realtime
// track modes, the derived "realtime prc incomplete" message, rows without
// a request, the firmware and raw-sample hooks, and hostile input.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/sport_sensor_core.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

// What the callbacks saw; one recorder per test (Tag 7).
struct Seen {
  std::vector<int> TrackPoints;      // whole track: point count at each callback
  std::vector<int> NewPoints;        // block mode: count at each callback
  std::vector<TRadarMessage> Messages;
  int Status = 0;
  std::vector<std::int32_t> StatusCurrent;
  std::vector<std::string> StatusText;
};
// The callbacks are plain function pointers whose only context is the Tag, so they reach the
// running test through these two globals, which hold valid pointers only between SetUp and
// TearDown.
Seen* gSeen = nullptr;
TSportSensorCore* gCore = nullptr;

// The callback is not handed a count, so it reads the core's own point count at the moment of the
// call.
void SPORTDEVICE_CALL OnWholeTrack(const TPrcInfo*, std::int32_t Tag) {
  EXPECT_EQ(Tag, 7);
  gSeen->TrackPoints.push_back(gCore->RealtimePrcPointCount);
}
void SPORTDEVICE_CALL OnBlock(const TPrcInfo*, std::int32_t NewPoints, std::int32_t) {
  gSeen->NewPoints.push_back(NewPoints);
}
// Stores a copy of the record, so a test can still inspect it after Feed has returned.
void SPORTDEVICE_CALL OnMessage(const TRadarMessage* Message, std::int32_t) { gSeen->Messages.push_back(*Message); }
void SPORTDEVICE_CALL OnStatus(const TStatusInfo* Info, std::int32_t) {
  ++gSeen->Status;
  gSeen->StatusCurrent.push_back(Info->current);
  gSeen->StatusText.emplace_back(Info->txt);
}

// Builds a zero-filled record as a unit would send it. The IS_DATA bit goes with a nonzero Size
// only, and Size is not checked against the data array.
TRadarMessage Message(std::uint8_t Type, std::uint16_t Size, std::uint8_t From = ID_DSP) {
  TRadarMessage m{};
  m.Destination = MY_ID;
  m.From = From;
  m.MsgType = static_cast<std::uint8_t>(Size > 0 ? Type | IS_DATA : Type);
  m.Size = Size;
  return m;
}

// Layout: first point index as two bytes, high byte first, then the count, then 23 bytes per
// point, so 8 points give Size 3 + 184 = 187. Each point's n holds its index in the whole track,
// which lets a test tell where a point ended up.
TRadarMessage TrackBlock(int First, int Count) {
  TRadarMessage m = Message(MSG_GET_PRC, static_cast<std::uint16_t>(3 + 23 * Count));
  m.Data[0] = static_cast<std::uint8_t>(First >> 8);
  m.Data[1] = static_cast<std::uint8_t>(First & 0xFF);
  m.Data[2] = static_cast<std::uint8_t>(Count);
  for (int i = 0; i < Count; ++i) set_INT16(&m.Data[3 + 23 * i], First + i);  // n
  return m;
}

// Size includes the terminating zero: "no ball seen" has 12 characters and gives 13.
TRadarMessage TextMessage(std::uint8_t Type, const char* Text) {
  const auto Size = static_cast<std::uint16_t>(std::strlen(Text) + 1);
  TRadarMessage m = Message(Type, Size);
  std::memcpy(m.Data, Text, Size);
  return m;
}

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // This 7 is the Tag that OnWholeTrack expects to get back.
    core = std::make_unique<TSportSensorCore>(7);
    gSeen = &seen;
    gCore = core.get();
  }
  // The core goes first, while the recorder is still reachable for a callback raised during its
  // destruction.
  void TearDown() override {
    core.reset();
    gSeen = nullptr;
    gCore = nullptr;
  }
  // Dispatches on the test's own thread, so the results can be checked as soon as it returns.
  void Feed(const TRadarMessage& m) { core->ProcessRadarMessage(m, nullptr); }

  Seen seen;
  std::unique_ptr<TSportSensorCore> core;
};

TEST_F(Dispatcher, WholeTrackModeShowsTheTrackSoFar) {
  core->SetOnRealtimePrcUpdated(&OnWholeTrack);
  Feed(Message(MSG_SAMPLE_INFO, 81));
  for (auto [first, count] : {std::pair{0, 8}, {8, 8}, {16, 4}}) Feed(TrackBlock(first, count));
  // Counts add up over the blocks. The sample-info message causes no callback here, unlike in
  // block mode.
  EXPECT_EQ(seen.TrackPoints, (std::vector<int>{8, 16, 20}));
  EXPECT_EQ(core->RealtimePrcInfo.PrcPoint[19].n, 19);
  EXPECT_FALSE(core->RealtimePrcIncomplete);
}

TEST_F(Dispatcher, BlockModeHandsOverEachBlockFromIndexZero) {
  core->SetOnIncrementalRealtimePrcUpdated(&OnBlock);
  Feed(Message(MSG_SAMPLE_INFO, 81));
  for (auto [first, count] : {std::pair{0, 8}, {8, 8}, {16, 4}}) Feed(TrackBlock(first, count));
  // The leading 0 comes from the sample-info message, which announces a new track before it has
  // points.
  EXPECT_EQ(seen.NewPoints, (std::vector<int>{0, 8, 8, 4}));
  // Each block overwrites the previous one from index 0, so after the last block, points 16 to 19,
  // index 0 holds n = 16.
  EXPECT_EQ(core->RealtimePrcInfo.PrcPoint[0].n, 16);
}

// A track block is not passed on as an ordinary message either, even though a message callback is
// set.
TEST_F(Dispatcher, TrackWithoutTrackCallbackIsNeitherDecodedNorDelivered) {
  core->SetOnMessage(&OnMessage);
  Feed(TrackBlock(0, 8));
  EXPECT_EQ(core->RealtimePrcPointCount, 0);
  EXPECT_TRUE(seen.Messages.empty());
}

TEST_F(Dispatcher, LostBlockDerivesIncompleteMessageBeforeEachIdleTimeout) {
  core->SetOnRealtimePrcUpdated(&OnWholeTrack);
  core->SetOnMessage(&OnMessage);
  Feed(TrackBlock(0, 8));
  // The first block ended at point 7 and this one starts at 16; the gap sets the incomplete mark.
  Feed(TrackBlock(16, 8));  // block 8..15 lost
  ASSERT_TRUE(core->RealtimePrcIncomplete);

  const TRadarMessage Idle = TextMessage(MSG_TIMEOUT, "Radar IDLE, timeout waiting for ball x");
  Feed(Idle);
  ASSERT_EQ(seen.Messages.size(), 2u);
  const TRadarMessage& Derived = seen.Messages[0];
  EXPECT_STREQ(reinterpret_cast<const char*>(Derived.Data), "realtime prc incomplete");
  // 23 characters and the terminating zero.
  EXPECT_EQ(Derived.Size, 24);
  EXPECT_EQ(Derived.MsgType, Idle.MsgType);
  // The idle text is longer than the derived one, so bytes left over from it would show up here.
  for (std::size_t i = 24; i < MAX_MSG_DATA; ++i) ASSERT_EQ(Derived.Data[i], 0) << i;
  EXPECT_EQ(std::memcmp(seen.Messages[1].Data, Idle.Data, Idle.Size), 0);

  seen.Messages.clear();
  // Without "idle" in the text nothing is derived, although the mark is still set. The match
  // ignores case, as "IDLE" above and "idle" below both count.
  Feed(TextMessage(MSG_TIMEOUT, "no ball seen"));
  EXPECT_EQ(seen.Messages.size(), 1u);
  seen.Messages.clear();
  Feed(TextMessage(MSG_TIMEOUT, "idle again"));  // the mark stays until results are cleared
  EXPECT_EQ(seen.Messages.size(), 2u);
  core->ClearResults();
  seen.Messages.clear();
  Feed(TextMessage(MSG_TIMEOUT, "idle again"));
  EXPECT_EQ(seen.Messages.size(), 1u);
}

TEST_F(Dispatcher, RowsWithoutOutstandingRequest) {
  core->SetOnMessage(&OnMessage);
  Feed(Message(MSG_ACKED, 2));        // no request: dropped
  Feed(Message(MSG_RADAR_STATE, 1));  // no request: dropped
  EXPECT_TRUE(seen.Messages.empty());
  Feed(Message(MSG_ARM_DONE, 0));
  ASSERT_EQ(seen.Messages.size(), 1u);
  EXPECT_EQ(seen.Messages[0].MsgType, MSG_ARM_DONE);
  Feed(Message(MSG_BOOT_MAN_SIGN_ON, 3));  // reaches the host as well
  EXPECT_EQ(seen.Messages.size(), 2u);
}

TEST_F(Dispatcher, ReceivedCopyNeverCarriesBytesPastSize) {
  core->SetOnMessage(&OnMessage);
  TRadarMessage m = Message(MSG_DEBUG, 4);
  // Fills the whole array although Size claims 4 bytes, so anything copied past Size would be seen
  // as 0xAB.
  std::memset(m.Data, 0xAB, sizeof m.Data);
  Feed(m);
  ASSERT_EQ(seen.Messages.size(), 1u);
  for (std::size_t i = 4; i < MAX_MSG_DATA; ++i) ASSERT_EQ(seen.Messages[0].Data[i], 0) << i;
  m.Size = 9999;  // a size beyond the record
  Feed(m);
  EXPECT_EQ(seen.Messages[1].Size, MAX_MSG_DATA);
}

TEST_F(Dispatcher, SignalProcessorFirmwareBlockAcknowledgements) {
  core->SetOnStatus(&OnStatus);
  {
    // No download runs in this test, so its state is put in place by hand: 1000 bytes make five
    // blocks of 192 and a last one of 40.
    std::lock_guard<std::recursive_mutex> lock(core->CritSec);
    core->FWDownloadKind = TFirmwareDownloadKind::SignalProcessor;
    core->FWSize = 1000;
    core->FWBlockCount = 6;
    core->FWReceivedFlags.assign(6, false);
  }
  core->SetStreamingState(WAITING_FOR_PROG_BLOCK_ACK);
  // Answer layout: block number in bytes 0 and 1, bytes written in 2 to 4, status in 5. Returns
  // the core's running count of acknowledged bytes.
  auto Ack = [&](int Block, int Written, std::uint8_t Status = 0) {
    TRadarMessage m = Message(MSG_BOOT_MAN_PROG_BLOCK, 6, ID_DSP);
    set_INT16(&m.Data[0], Block);
    set_INT24(&m.Data[2], Written);
    m.Data[5] = Status;
    Feed(m);
    return core->FWNumBytesReceived;
  };
  // The last block adds only its real length: 960 + 40 = 1000.
  const int Expected[] = {192, 384, 576, 768, 960, 1000};
  for (int b = 0; b < 6; ++b) EXPECT_EQ(Ack(b, 192 * b, 0), Expected[b]) << b;
  EXPECT_EQ(seen.Status, 6);
  EXPECT_EQ(seen.StatusText.back(), "1000");

  // Starts a second pass over the same image; seen.Status is not reset and goes on from 6.
  core->FWReceivedFlags.assign(6, false);
  core->FWNumBytesReceived = 0;
  Ack(2, 10);
  EXPECT_EQ(Ack(2, 20), 192);      // repeated: nothing added, still reported
  EXPECT_EQ(Ack(9, 30), 192);      // out of range: reported
  EXPECT_EQ(seen.Status, 9);
  EXPECT_EQ(Ack(3, 40, 1), 192);   // bad status: ignored, not reported
  EXPECT_EQ(Ack(3, 2000), 192);    // more written than the image: ignored
  EXPECT_EQ(seen.Status, 9);
  // A written count equal to the image size completes the total at once, where block 4 alone would
  // have made it 384.
  EXPECT_EQ(Ack(4, 1000), 1000);   // all written
  core->SetStreamingState(WAITING_FOR_NONE);
  EXPECT_EQ(Ack(5, 100), 1000);    // nothing waits: ignored
}

TEST_F(Dispatcher, RawSampleBlockStates) {
  core->SetOnMessage(&OnMessage);
  struct Case {
    std::uint8_t DataType;
    std::int32_t State;
  } Cases[] = {{darsCHANNEL_DENIED, darsCHANNEL_ABORT}, {darsCHANNEL_COMPLETE, darsCHANNEL_COMPLETE}};
  for (const Case& c : Cases) {
    // Bytes 0 to 2 select the raw-sample handling and byte 9 decides the resulting state: a denied
    // channel ends as aborted, a complete one as complete.
    TRadarMessage m = Message(MSG_DARRAY_SET, 15);
    set_INT24(&m.Data[0], DARR_RAW_SAMPLES);
    m.Data[9] = c.DataType;
    Feed(m);
    EXPECT_EQ(core->DynamicArrayState, c.State);
  }
  // These blocks are used up inside the core and do not reach the message callback.
  EXPECT_TRUE(seen.Messages.empty());
}

// Every type, random sizes and bytes, every callback set: no crash, no read
// past the record (the sanitizer builds check).
TEST_F(Dispatcher, HostileMessagesOfEveryType) {
  core->SetOnRealtimePrcUpdated(&OnWholeTrack);
  core->SetOnMessage(&OnMessage);
  core->SetOnStatus(&OnStatus);
  // The fixed seed repeats the same sequence in every run, so a failure can be reproduced.
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    TRadarMessage m{};
    m.MsgType = static_cast<std::uint8_t>(rng());
    m.From = static_cast<std::uint8_t>(rng());
    // Size runs from 0 to 599 independently of the array length, which is why the fill loop below
    // has two limits.
    m.Size = static_cast<std::uint16_t>(rng() % 600);
    for (std::size_t k = 0; k < MAX_MSG_DATA && k < m.Size; ++k) m.Data[k] = static_cast<std::uint8_t>(rng());
    // Adding the block callback halfway puts both track modes through random input.
    if (i == 10000) core->SetOnIncrementalRealtimePrcUpdated(&OnBlock);
    Feed(m);
    // Keeps the recorder from growing over 20000 messages.
    if (seen.Messages.size() > 100) seen.Messages.clear();
  }
  EXPECT_LE(core->RealtimePrcPointCount, 20000 * 8);
}

}  // namespace
}  // namespace sd
