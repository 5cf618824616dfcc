// Each fault knob does what it says, seen from the host's parser.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"
#include "sim/simulator.h"
#include "sim/test/host_link.h"

namespace sd::sim {
namespace {

using namespace std::chrono_literals;
using test::HostLink;
using Dir = LoggedFrame::Direction;

// Turns on simulator faults and checks what a host connected over loopback TCP then receives and
// which error codes its parser reports. A test fills a FaultConfig, hands it to start, sends
// requests and compares the answers with the host's error list or the simulator's frame log. Two
// further tests need no socket: one compares seeded dice, the other feeds damaged frames straight
// to a parser.
class SimFaults : public ::testing::Test {
 protected:
  // The faults are set before the link opens, so they hold from the first frame. Port 0 lets the
  // system pick a free port, which is kept for a later second connection.
  void start(const FaultConfig& f) {
    sim.set_faults(f);
    port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(host.connect_tcp(port));
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, 2s));
  }
  // `received_before` is the count of such requests before the one under test. A request that does
  // not arrive gives false after 2 s, so it is not mistaken for a dropped answer.
  bool got_nothing_for(std::uint8_t request, int received_before) {
    // Wait until the simulator has handled the request, then a little for any answer.
    if (!sim.wait_for([&] { return sim.count(Dir::Received, request) > received_before; }, 2s)) return false;
    TRadarMessage a{};
    return !host.receive(a, 0, 150ms);
  }

  Simulator sim;
  HostLink host;
  int port = 0;
};

TEST_F(SimFaults, DropsAnswersOfTheChosenTypes) {
  FaultConfig f;
  f.drop_answer = 1;
  f.answer_fault_types = {MSG_PARM_GET};
  start(f);
  ASSERT_TRUE(host.request(ID_DSP, MSG_PARM_GET));
  EXPECT_TRUE(got_nothing_for(MSG_PARM_GET, 0));
  TRadarMessage a{};
  ASSERT_TRUE(host.request(ID_DSP, MSG_TILT_ANGLE));
  EXPECT_TRUE(host.receive(a, MSG_TILT_ANGLE));
}

TEST_F(SimFaults, DelaysAnswers) {
  FaultConfig f;
  f.delay_answer = 1;
  f.answer_delay = 300ms;
  start(f);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.request(ID_DSP, MSG_TILT_ANGLE));
  TRadarMessage a{};
  ASSERT_TRUE(host.receive(a, MSG_TILT_ANGLE, 3s));
  // The clock starts before the request, so transit time only lengthens the wait; the bound sits
  // 10 ms under the configured delay.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 290ms);
}

TEST_F(SimFaults, AnswersTwice) {
  FaultConfig f;
  f.duplicate_answer = 1;
  start(f);
  ASSERT_TRUE(host.request(ID_DSP, MSG_TILT_ANGLE));
  TRadarMessage a{}, b{};
  ASSERT_TRUE(host.receive(a, MSG_TILT_ANGLE));
  ASSERT_TRUE(host.receive(b, MSG_TILT_ANGLE));
  EXPECT_EQ(a.Size, b.Size);
}

TEST_F(SimFaults, AnswersFromTheOtherAddress) {
  FaultConfig f;
  f.wrong_sender = 1;
  start(f);
  ASSERT_TRUE(host.request(ID_DSP, MSG_RADAR_STATE));
  TRadarMessage a{};
  ASSERT_TRUE(host.receive(a, MSG_RADAR_STATE));
  EXPECT_EQ(a.From, ID_AVR);
}

TEST_F(SimFaults, GarbageBetweenFramesIsSkippedByTheParser) {
  FaultConfig f;
  f.garbage = 1;
  f.garbage_max_bytes = 5;
  start(f);
  ASSERT_TRUE(host.request(ID_DSP, MSG_TILT_ANGLE));
  TRadarMessage a{};
  ASSERT_TRUE(host.receive(a, MSG_TILT_ANGLE));
  const auto log = sim.frame_log();
  ASSERT_EQ(log.size(), 2u);
  ASSERT_GE(log[1].garbage_bytes, 1);
  // Entry 0 of the log is the request and entry 1 the answer. The parser reports -6 once per stray
  // byte: 3 garbage bytes must give three of them.
  EXPECT_EQ(std::count(host.errors.begin(), host.errors.end(), -6), log[1].garbage_bytes);
}

TEST_F(SimFaults, CorruptedChecksumIsRejected) {
  FaultConfig f;
  f.corrupt_checksum = 1;
  start(f);
  ASSERT_TRUE(host.request(ID_DSP, MSG_TILT_ANGLE));
  // Wait until the answer is logged as sent, so that the silence below means a rejected frame and
  // not a late one.
  ASSERT_TRUE(sim.wait_for([&] { return sim.count(Dir::Sent, MSG_TILT_ANGLE) == 1; }, 2s));
  TRadarMessage a{};
  EXPECT_FALSE(host.receive(a, 0, 300ms));
  EXPECT_EQ(host.errors, std::vector<int>{-2});
  EXPECT_TRUE(sim.frame_log().back().corrupted);
}

TEST_F(SimFaults, SplitsFramesIntoSmallWrites) {
  FaultConfig f;
  f.split_writes = 1;
  f.split_max_chunk = 2;
  start(f);
  ASSERT_TRUE(host.request(ID_DSP, MSG_PARM_GET));
  TRadarMessage a{};
  ASSERT_TRUE(host.receive(a, MSG_PARM_SET));
  EXPECT_EQ(a.Size, 68);
  // At 2 bytes a write at most, 36 writes is the least for 71 or 72 bytes: the 68 data bytes plus
  // the framing around them.
  EXPECT_GE(sim.frame_log().back().writes, 36);
  EXPECT_GE(host.reads_, 2);  // loosely: the pieces do not all arrive in one read
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(SimFaults, ClosesAfterNFramesAndServesTheNextConnection) {
  FaultConfig f;
  f.close_after_frames = 2;
  start(f);
  TRadarMessage a{};
  // Requests must not count towards the limit of 2: the first request and its answer are already
  // two frames, yet the second exchange still has to succeed before the close.
  ASSERT_TRUE(host.request(ID_DSP, MSG_TILT_ANGLE));
  ASSERT_TRUE(host.receive(a, MSG_TILT_ANGLE));
  ASSERT_TRUE(host.request(ID_DSP, MSG_TILT_ANGLE));
  ASSERT_TRUE(host.receive(a, MSG_TILT_ANGLE));
  host.drain_for(2s);  // ends at the close
  EXPECT_TRUE(host.closed_);
  ASSERT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 2s));

  HostLink next;
  ASSERT_TRUE(next.connect_tcp(port));
  ASSERT_TRUE(next.request(ID_DSP, MSG_TILT_ANGLE));
  EXPECT_TRUE(next.receive(a, MSG_TILT_ANGLE));
  EXPECT_EQ(sim.connections(), 2);
}

TEST(FaultDiceTest, SameSeedSameFaults) {
  FaultDice a(42), b(42), c(43);
  std::vector<bool> ra, rb, rc;
  for (int i = 0; i < 64; ++i) {
    ra.push_back(a.roll(0.5));
    rb.push_back(b.roll(0.5));
    rc.push_back(c.roll(0.5));
  }
  EXPECT_EQ(ra, rb);
  EXPECT_NE(ra, rc);
}

struct ErrorSink : FrameSink {
  void frame_received(const TRadarMessage&) override { ++frames; }
  void framing_error(int code) override { errors.push_back(code); }
  int frames = 0;
  std::vector<int> errors;
};

TEST(CorruptFrameChecksum, EveryFrameFailsItsCheckAndOnlyThat) {
  // Payloads whose checksum bytes fall on plain and on reserved values.
  for (int seed = 0; seed < 400; ++seed) {
    TRadarMessage m{};
    m.Destination = MY_ID;
    m.MsgType = MSG_TEXT;
    m.Size = static_cast<std::uint16_t>(1 + seed % 7);
    // The sum wraps at 256: seed 7 with i = 1 gives 259 + 11 = 270, stored as 14. Sizes run from 1
    // to 7 and start over every seven seeds.
    for (int i = 0; i < m.Size; ++i) m.Data[i] = static_cast<std::uint8_t>(seed * 37 + i * 11);
    FrameEncoder e;
    ASSERT_TRUE(e.TxMessage(m));
    std::vector<std::uint8_t> frame(e.data(), e.data() + e.size());
    corrupt_frame_checksum(frame);
    // A new sink and parser for each frame, so nothing left over from one damaged frame can affect
    // the next.
    ErrorSink sink;
    FrameParser p(sink, 2048);
    p.feed(frame.data(), frame.size());
    ASSERT_EQ(sink.frames, 0) << seed;
    // Exactly one -2: damage that also upset the framing would add other codes.
    ASSERT_EQ(sink.errors, std::vector<int>{-2}) << seed;
  }
}

}  // namespace
}  // namespace sd::sim
