// The link exports: error texts, SetComms/GetComms and the port they open,
// the request engine's timing and its busy rule.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>

#include "kelbry_library.h"
#include "platform/test/pty_pair.h"

namespace kelbry_test {
namespace {

using std::chrono::milliseconds;

TEST(KelbryLink, ErrorTextOfKnownAndUnknownCodes) {
  EXPECT_STREQ(api().ErrorText(4), "Parameter(s) mismatch on kbry");
  EXPECT_STREQ(api().ErrorText(9), "Undefined Error");
  EXPECT_STREQ(api().ErrorText(-1), "Undefined Error");
  EXPECT_STREQ(api().ErrorText(6), "Comms port could not be opened");
}

TEST(KelbryLink, OpensRawAtTheRateAndRestoresTheLineOnClose) {
  sd::testing::PtyPair pty(11);
  ASSERT_TRUE(pty.ok());
  // Taken before SetComms touches the line, as the reference for the comparison after closing.
  const sd::testing::LineSettings before = pty.slave_settings();
  std::int32_t err = -1;
  ASSERT_EQ(api().SetComms(comm_info(11, 57600), &err), 1) << err;
  const sd::testing::LineSettings open = pty.slave_settings();
  EXPECT_TRUE(open.raw_8n1());
  EXPECT_TRUE(open.clocal_cread());
  EXPECT_EQ(open.baud(), 57600u);
  EXPECT_GE(api().KelbryGetPollFd(), 0);
  // Device number 0 closes the port. That has to put the saved line settings back and leave no
  // descriptor to poll.
  ASSERT_EQ(api().SetComms(comm_info(0), &err), 1);
  EXPECT_EQ(pty.slave_settings(), before);
  EXPECT_EQ(api().KelbryGetPollFd(), -1);
}

TEST(KelbryLink, PortZeroClosesAndCommandsThenFailWithoutAPort) {
  sd::testing::PtyPair pty(12);
  ASSERT_TRUE(pty.ok());
  std::int32_t err = -1;
  ASSERT_EQ(api().SetComms(comm_info(12), &err), 1);
  // The closing call carries a new rate and target. GetComms must report 9600 and 0x40 rather than
  // the values port 12 was opened with, so settings are stored even when no port is opened.
  ASSERT_EQ(api().SetComms(comm_info(0, 9600, 0x40), &err), 1);
  TCommInfo info{};
  EXPECT_EQ(api().GetComms(&info, 0), 1);
  EXPECT_EQ(info.DeviceNo, 0);
  EXPECT_EQ(info.BaudRate, 9600);
  EXPECT_EQ(info.TargetID, 0x40);
  err = -1;
  EXPECT_EQ(api().Arm(0, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(api().KelbryProcessMessages(0), -1);
}

TEST(KelbryLink, PortNumbersOutOfRangeAreRefusedButStoredAndTheOpenPortStays) {
  sd::testing::PtyPair pty(13);
  ASSERT_TRUE(pty.ok());
  std::int32_t err = -1;
  ASSERT_EQ(api().SetComms(comm_info(13), &err), 1);
  const int fd = api().KelbryGetPollFd();
  // Values on both sides of the accepted range. Cut to eight bits, 256 would turn into 0 and close
  // the port, and 300 would turn into 44, so the check has to see the full integer.
  for (const int port : {300, 256, -1}) {
    err = -1;
    EXPECT_EQ(api().SetComms(comm_info(port, 19200), &err), 0);
    EXPECT_EQ(err, KELBRY_ERR_PORT_NOT_SUPPORTED);
    TCommInfo info{};
    api().GetComms(&info, 0);
    EXPECT_EQ(info.DeviceNo, port);
    EXPECT_EQ(info.BaudRate, 19200);
    EXPECT_EQ(api().KelbryGetPollFd(), fd);  // still open
  }
  api().SetComms(comm_info(0), &err);
}

TEST(KelbryLink, PortsThatCannotBeOpenedFail) {
  sd::testing::PtyPair pty(14);
  ASSERT_TRUE(pty.ok());
  std::int32_t err = -1;
  // Port 14 exists, so the zero rate alone causes this failure. It gives the same code as the
  // missing device below.
  EXPECT_EQ(api().SetComms(comm_info(14, 0), &err), 0);  // no rate
  EXPECT_EQ(err, KELBRY_ERR_PORT_NOT_OPEN);
  err = -1;
  EXPECT_EQ(api().SetComms(comm_info(215), &err), 0);  // no such device
  EXPECT_EQ(err, KELBRY_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(api().KelbryGetPollFd(), -1);
}

TEST_F(KelbryOnSim, RadarStateWaitsThreeTicksNotASecond) {
  // An Outcome without replies keeps the simulator silent, so the request runs into its timeout.
  sim.set_responder(MSG_RADAR_STATE, [](sd::sim::DeviceState&, const TRadarMessage&) { return sd::sim::Outcome{}; });
  TRadarState state{};
  std::int32_t err = -1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(api().GetRadarState(&state, &err), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(err, KELBRY_ERR_NO_ACK);
  // Three ticks make 165 ms; the bound leaves 5 ms of slack.
  EXPECT_GE(waited, milliseconds(160));  // 3 x 55 ms
  EXPECT_LT(waited, milliseconds(900));  // not the standard 990 ms
}

TEST_F(KelbryOnSim, ACommandFromACallbackWhileARequestWaitsIsBusy) {
  sim.set_responder(MSG_DETECTION_MODE, [](sd::sim::DeviceState& s, const TRadarMessage& r) {
    sd::sim::Outcome o = sd::sim::handle_request(s, r);
    TRadarMessage text = sd::sim::answer_to(r, MSG_TEXT);
    const char hello[] = "busy check";
    std::memcpy(text.Data, hello, sizeof hello);
    // sizeof counts the terminating zero, so the text travels as 11 bytes.
    text.Size = sizeof hello;
    o.replies.insert(o.replies.begin(), sd::sim::Reply(text));  // the text first, then the answer
    return o;
  });
  std::int32_t nested_result = -1, nested_err = -1;
  // The callback is a plain function pointer and its lambda cannot capture, so these static
  // pointers lead it to the local results.
  static std::int32_t* result_slot;
  static std::int32_t* err_slot;
  result_slot = &nested_result;
  err_slot = &nested_err;
  // The text arrives while GetDetectionMode still waits for its answer. The nested Arm must be
  // refused as busy, and the outer request must still complete with mode 9.
  api().SetTextCallback([](char*) { *result_slot = api().Arm(0, err_slot); }, 0);
  std::int32_t mode = -1, err = -1;
  EXPECT_EQ(api().GetDetectionMode(&mode, &err), 1) << err;
  EXPECT_EQ(mode, 9);
  EXPECT_EQ(nested_result, 0);
  EXPECT_EQ(nested_err, KELBRY_ERR_BUSY);
}

TEST(KelbryLink, FormVisibilityCallsDoNothingVisible) {
  api().ShowKelbryForm();
  api().HideKelbryForm();
  TCommInfo info{};
  EXPECT_EQ(api().GetComms(&info, 0), 1);
}

}  // namespace
}  // namespace kelbry_test

namespace kelbry_test {
namespace {

// Calls from a second thread wait until the first leaves the library; only
// SetAbort never waits.
TEST_F(KelbryOnSim, ExportsFromASecondThreadWaitTheirTurn) {
  std::atomic<bool> stop{false};
  std::atomic<int> second_ok{0}, second_failed{0};
  std::thread second([&] {
    while (!stop.load()) {
      std::int32_t mode = -1, err = -1;
      if (api().GetDetectionMode(&mode, &err) == 1 && mode == 9) {
        ++second_ok;
      } else {
        ++second_failed;
      }
      TCommInfo info{};
      api().GetComms(&info, 0);
      // The abort request may fall in the middle of the other thread's SetTilt or GetTilt. Neither
      // thread's commands may fail because of it, which the two final counts check.
      api().SetAbort();
    }
  });
  int first_ok = 0;
  for (int i = 0; i < 30; ++i) {
    std::int32_t err = -1;
    float tilt = 0;
    // 0.5 is exact in binary floating point, so the value read back can be compared with ==.
    if (api().SetTilt(0.5f, &err) == 1 && api().GetTilt(&tilt, &err) == 1 && tilt == 0.5f) ++first_ok;
    api().KelbryProcessMessages(0);
  }
  // The first thread may finish its 30 rounds before the second has got through often enough to
  // prove anything, so wait for five successes.
  ASSERT_TRUE(sim.wait_for([&] { return second_ok.load() >= 5; }, std::chrono::milliseconds(5000)));
  stop.store(true);
  second.join();
  EXPECT_EQ(first_ok, 30);
  EXPECT_EQ(second_failed.load(), 0);
}

}  // namespace
}  // namespace kelbry_test

namespace kelbry_test {
namespace {

TEST(KelbryLink, AnUnpluggedDeviceFailsCommandsAtOnceAndThePumpSaysSo) {
  sd::testing::PtyPair pty(15);
  ASSERT_TRUE(pty.ok());
  std::int32_t err = -1;
  ASSERT_EQ(api().SetComms(comm_info(15), &err), 1);
  // Closing the master end hangs up the slave end, which looks to the library like a device that
  // has gone.
  pty.close_master();
  EXPECT_EQ(api().KelbryProcessMessages(100), -1);
  const auto start = std::chrono::steady_clock::now();
  std::int32_t mode = -1;
  EXPECT_EQ(api().GetDetectionMode(&mode, &err), 0);
  // Both outcomes are accepted: the write itself may fail, or the request may end without an
  // answer.
  EXPECT_TRUE(err == KELBRY_ERR_TX_FAIL || err == KELBRY_ERR_NO_ACK) << err;
  // The limit lies well under the standard wait of 990 ms, so a command that merely timed out
  // would not pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  api().SetComms(comm_info(0), &err);
}

}  // namespace
}  // namespace kelbry_test
