// A lost link seen through the exports: the host's read-error callback gets
// code 0 once, every request then fails at once with errTxFail, and after
// closing, the instance opens a new link as before.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/test/loopback_listener.h"
#include "platform/test/pty_pair.h"
#include "sim_fixture.h"

namespace sd::test {
namespace {

using std::chrono::milliseconds;

enum class Loss { kTcpClose, kTcpReset, kComHangUp };

struct LossCase {
  const char* name;
  Loss loss;
};

const LossCase kCases[] = {{"TcpPeerCloses", Loss::kTcpClose},
                           {"TcpPeerResets", Loss::kTcpReset},
                           {"ComPortHangsUp", Loss::kComHangUp}};

class LostLink : public ::testing::TestWithParam<LossCase> {};

// Each case opens a link, loses it in its own way and then goes through the same checks.
TEST_P(LostLink, ReportedOnceThenRequestsFailAtOnceUntilReopened) {
  constexpr int kCom = 11;
  HostRecorder recorder(5);
  const TQuellonHandle h = NewInstance(recorder.tag(), nullptr);
  SetCommsReadErrorCallback(h, &HostRecorder::OnReadError);
  std::int32_t err = 0;

  std::unique_ptr<testing::LoopbackListener> listener;
  std::unique_ptr<testing::PeerConnection> peer;
  std::unique_ptr<testing::PtyPair> pty;
  if (GetParam().loss == Loss::kComHangUp) {
    pty = std::make_unique<testing::PtyPair>(kCom);
    ASSERT_TRUE(pty->ok());
    TCommInfo comm{kCom, 115200, ID_DSP};
    ASSERT_TRUE(OpenComms(h, &comm, &err)) << err;
    // The terminal side goes away after OpenComms has succeeded, so the loss hits an open link and
    // not the opening.
    pty->close_master();
  } else {
    listener = std::make_unique<testing::LoopbackListener>();
    ASSERT_TRUE(OpenTCPComms(h, ID_DSP, "127.0.0.1", listener->port(), &err)) << err;
    peer = listener->accept(5000);
    ASSERT_NE(peer, nullptr);
    GetParam().loss == Loss::kTcpReset ? peer->reset() : peer->close();
  }

  // The requests below must wait for this report; sent earlier, they could meet a link whose loss
  // had not been noticed yet.
  ASSERT_TRUE(recorder.wait_for([](const HostRecorder& r) { return !r.read_errors.empty(); }));
  TKelbryInfo info{};
  err = 0;
  EXPECT_FALSE(GetKelbryInfo(h, &info, &err));
  EXPECT_EQ(err, errTxFail);
  // Cleared again so that the code checked next must come from Arm and not from the request before
  // it.
  err = 0;
  EXPECT_FALSE(Arm(h, 0, &err));
  EXPECT_EQ(err, errTxFail);
  // This wait is expected to time out: 100 ms pass without a second report, although two requests
  // have failed meanwhile.
  EXPECT_FALSE(recorder.wait_for([](const HostRecorder& r) { return r.read_errors.size() > 1; }, milliseconds(100)));
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    ASSERT_EQ(recorder.read_errors.size(), 1u);
    EXPECT_EQ(recorder.read_errors[0], 0);
  }

  // The host still has to close the lost link itself before it opens the new one to the simulator.
  CloseComms(h);
  sim::Simulator sim;
  // Port 0 lets the system choose a free port, which the call returns.
  const int port = sim.start_tcp("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  ASSERT_TRUE(OpenTCPComms(h, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
  EXPECT_TRUE(GetKelbryInfo(h, &info, &err)) << err;
  DisposeInstance(h);
  sim.stop();
  // Still one report after closing, reopening and disposing: none of these counts as another loss.
  std::lock_guard<std::mutex> lock(recorder.mutex);
  EXPECT_EQ(recorder.read_errors.size(), 1u);
}

// The peer goes away while a request waits for its answer: the request ends
// with the loss, not at its time limit (30 s here).
TEST(LostLinkUnderARequest, TheWaitingRequestEndsWithTheLoss) {
  HostRecorder recorder(6);
  const TQuellonHandle h = NewInstance(recorder.tag(), nullptr);
  SetCommsReadErrorCallback(h, &HostRecorder::OnReadError);
  testing::LoopbackListener listener;
  std::int32_t err = 0;
  ASSERT_TRUE(OpenTCPComms(h, ID_DSP, "127.0.0.1", listener.port(), &err)) << err;
  auto peer = listener.accept(5000);
  ASSERT_NE(peer, nullptr);
  // The request below blocks the test's thread, so the peer has to act from its own. Waiting for
  // the first byte makes sure that the request is already on its way when the link breaks.
  std::thread device([&] {
    peer->receive(1, 5000);  // the request has arrived: go away without answering
    peer->reset();
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendDeviceModuleMessageWithCustomTimeout(h, "status", 30000, &err));
  EXPECT_EQ(err, errTxFail);
  // The bound of 10 s lies far below the request's 30 s limit, so passing it shows that the loss
  // ended the wait and not the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  device.join();
  DisposeInstance(h);
  std::lock_guard<std::mutex> lock(recorder.mutex);
  // Compares the whole list: exactly one report, with code 0.
  EXPECT_EQ(recorder.read_errors, std::vector<int>{0});
}

// The case name becomes the last part of the test name, as in
// Links/LostLink.ReportedOnceThenRequestsFailAtOnceUntilReopened/TcpPeerCloses. It must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Links, LostLink, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sd::test
