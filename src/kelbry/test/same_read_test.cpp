// Messages that arrive in the same read as the awaited answer: the test plays
// the device on a raw pseudo-terminal and writes the whole read before the
// command starts, so the library sees all of it at once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelbry_library.h"
#include "platform/test/pty_pair.h"
#include "protocol/frame_parser.h"
#include "protocol/wire_encoding.h"
#include "sim/device_frame.h"
#include "sim/payload_writer.h"
#include "sim/shot.h"
#include "sim/shot_payloads.h"

namespace kelbry_test {
namespace {

constexpr int kComPort = 21;

// The payload must fit into m.Data. An empty vector may return a null data(), which memcpy must
// not be given, so the copy is skipped.
TRadarMessage from_device(std::uint8_t type, std::vector<std::uint8_t> data, std::uint8_t from = ID_DSP) {
  TRadarMessage m = sd::sim::device_message(from, type);
  m.Size = static_cast<std::uint16_t>(data.size());
  if (!data.empty()) std::memcpy(m.Data, data.data(), data.size());
  return m;
}

TRadarMessage shot_message() {
  return sd::sim::dist_results_message(*sd::sim::find_builtin_shot("driver"), 1);
}

// The frames the library wrote, as the device would parse them.
struct HostFrames final : sd::FrameSink {
  std::vector<TRadarMessage> frames;
  void frame_received(const TRadarMessage& m) override { frames.push_back(m); }
  void framing_error(int) override {}
};

// The test itself holds the device end of the terminal and no simulator answers. Whatever the
// library is to receive must therefore be queued with device_sends before the command is called.
// The terminal is a member, so it exists before SetUp opens the port.
class SameRead : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    install_recording_callbacks();
    std::int32_t err = -1;
    ASSERT_EQ(api().SetComms(comm_info(kComPort), &err), 1) << err;
  }
  void TearDown() override {
    std::int32_t err = 0;
    api().SetComms(comm_info(0), &err);
    clear_callbacks();
  }
  // Writes all messages to the port in one write.
  void device_sends(const std::vector<TRadarMessage>& messages) {
    // The frames are joined first because separate writes could reach the library in separate
    // reads, and the tests would then miss the case they are for.
    std::vector<std::uint8_t> bytes, frame;
    for (const TRadarMessage& m : messages) {
      ASSERT_TRUE(sd::sim::encode_device_frame(m, frame));
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(pty.write(bytes));
  }
  std::vector<TRadarMessage> host_frames() {
    HostFrames sink;
    sd::FrameParser parser(sink, 512);
    // Reading takes the bytes out of the terminal, so a second call would return only frames sent
    // later.
    const std::vector<std::uint8_t> bytes = pty.read_for(50);
    parser.feed(bytes.data(), bytes.size());
    return sink.frames;
  }
  sd::testing::PtyPair pty{kComPort};
};

TEST_F(SameRead, AShotRightBehindTheArmAcknowledgementReachesTheTrigger) {
  // An acknowledgement carries two bytes, the sender and the message type it confirms. The library
  // has to count as armed before it handles the next frame of the same read, or the shot would be
  // decoded without reaching the trigger callback.
  device_sends({from_device(MSG_ACKED, {ID_DSP, MSG_ARM}), shot_message()});
  std::int32_t err = -1;
  ASSERT_EQ(api().Arm(0, &err), 1) << err;
  ASSERT_EQ(recorded().shots.size(), 1u);  // delivered inside Arm
  EXPECT_NEAR(recorded().shots[0].LaunchSpeed, sd::sim::find_builtin_shot("driver")->ball_speed, 0.01);
  const std::vector<TRadarMessage> sent = host_frames();
  ASSERT_EQ(sent.size(), 2u);
  // The mask drops the top bit of the type byte, so only the kind of message is compared.
  EXPECT_EQ(sent[0].MsgType & 0x7F, MSG_ARM);
  EXPECT_EQ(sent[1].MsgType & 0x7F, MSG_ACKED);
  EXPECT_EQ(sent[1].Destination, ID_DSP);
  ASSERT_EQ(sent[1].Size, 2);
  EXPECT_EQ(sent[1].Data[0], MY_ID);
  EXPECT_EQ(sent[1].Data[1], MSG_DIST_RESULTS);
}

TEST_F(SameRead, ATextBehindTheAnswerIsDeliveredAndTheAnswerKept) {
  // The payload {0, 11} has to come out as mode 11, not as the 3 of the last frame. The text ends
  // at its zero byte, so the 'x' behind it must not show up in the callback.
  device_sends({from_device(MSG_DETECTION_MODE, {0, 11}), from_device(MSG_TEXT, {'r', 'e', 'a', 'd', 'y', 0, 'x'}),
                from_device(MSG_DETECTION_MODE, {0, 3})});  // a later answer never replaces the first
  std::int32_t mode = -1, err = -1;
  ASSERT_EQ(api().GetDetectionMode(&mode, &err), 1) << err;
  EXPECT_EQ(mode, 11);
  ASSERT_EQ(recorded().texts.size(), 1u);
  EXPECT_EQ(recorded().texts[0], "ready");
}

TEST_F(SameRead, AShotBehindAnAnswerWhileDisarmedIsAcknowledgedAndDecodedOnly) {
  // No Arm comes before this shot. It must still be acknowledged and readable through GetLastShot,
  // but kept from the trigger callback.
  device_sends({from_device(MSG_DETECTION_MODE, {0, 9}), shot_message()});
  std::int32_t mode = -1, err = -1;
  ASSERT_EQ(api().GetDetectionMode(&mode, &err), 1) << err;
  EXPECT_EQ(mode, 9);
  EXPECT_TRUE(recorded().shots.empty());
  TFlightResults last{};
  EXPECT_EQ(api().GetLastShot(&last, nullptr), 1);
  EXPECT_NEAR(last.LaunchSpeed, sd::sim::find_builtin_shot("driver")->ball_speed, 0.01);
  const std::vector<TRadarMessage> sent = host_frames();
  // The first frame is the mode request, the second the acknowledgement of the shot.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].MsgType & 0x7F, MSG_ACKED);
}

TEST_F(SameRead, FramesFromAnotherSenderForAnotherHostOrOfAnotherKindDoNotAnswer) {
  TRadarMessage foreign_destination = from_device(MSG_RADAR_STATE, {1});
  foreign_destination.Destination = 0x11;
  // ... and an answer of another kind does not complete the request either.
  device_sends({from_device(MSG_RADAR_STATE, {1}, ID_AVR), foreign_destination, from_device(MSG_TILT_ANGLE, {0, 5})});
  TRadarState state{};
  std::int32_t err = -1;
  EXPECT_EQ(api().GetRadarState(&state, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_NO_ACK);
  EXPECT_TRUE(recorded().messages.empty());
}

TEST_F(SameRead, UnhandledMessagesGoToTheMessageCallbackWithoutStaleBytes) {
  TRadarMessage status = from_device(MSG_TIMEOUT, {});
  // The first message fills 156 bytes with 0xEE. If its buffer were reused uncleared, those bytes
  // would show up in the empty message that follows.
  device_sends({from_device(MSG_DIST_RESULTS2, std::vector<std::uint8_t>(156, 0xEE)), status});
  // The return value is the number of messages handled.
  EXPECT_EQ(api().KelbryProcessMessages(200), 2);
  ASSERT_EQ(recorded().messages.size(), 2u);
  EXPECT_EQ(recorded().messages[0].Size, 156);
  EXPECT_EQ(recorded().messages[1].MsgType, MSG_TIMEOUT);  // no IS_DATA: Size 0 and no data
  EXPECT_EQ(recorded().messages[1].Size, 0);
  for (std::uint8_t b : recorded().messages[1].Data) ASSERT_EQ(b, 0);
}

}  // namespace
}  // namespace kelbry_test
