// A device that speaks first: a shot result sent the instant the connection
// is accepted is acknowledged on every connection, and the host gets it once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/test/loopback_listener.h"
#include "protocol/frame_parser.h"
#include "quellon.h"
#include "sim/device_frame.h"

namespace sd::test {
namespace {

// Looks through the host's bytes for an acknowledgement that names acked_type. Masking out IS_DATA
// lets the type match with or without that flag, and the Size check comes before the read of
// Data[1], which holds the acknowledged type. Once set, found stays true, so each connection needs
// a fresh finder.
struct AckFinder final : FrameSink {
  std::uint8_t acked_type = 0;
  bool found = false;
  void frame_received(const TRadarMessage& m) override {
    if ((m.MsgType & ~IS_DATA) == MSG_ACKED && m.Size >= 2 && m.Data[1] == acked_type) found = true;
  }
  void framing_error(int) override {}
};

// Atomic because the callback need not run on the thread that reads the total.
std::atomic<int> g_results{0};
void SPORTDEVICE_CALL CountResult(const TFlightResults2*, std::int32_t) { g_results.fetch_add(1); }

TEST(FirstMessage, ResultSentAtAcceptIsAcknowledgedOnEveryConnection) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kConnections = 500;  // sanitized builds are slower; the race is the same
#else
  constexpr int kConnections = 2000;
#endif
  testing::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());

  // The payload stays zero, since CountResult ignores the contents. The frame is encoded once,
  // before the peer thread starts, so nothing delays the send after accept.
  TRadarMessage result{};
  result.Destination = MY_ID;
  result.From = ID_DSP;
  result.MsgType = MSG_DIST_RESULTS2;
  result.Size = 40;
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(sim::encode_device_frame(result, frame));

  std::mutex m;
  std::condition_variable cv;
  int answered = 0;  // connections the peer has finished with, guarded by m
  int missing = 0;   // of those, the ones without an acknowledgement
  // The peer sends before it reads anything, so the result can reach the host while OpenTCPComms
  // is still running.
  std::thread peer([&] {
    for (int i = 0; i < kConnections; ++i) {
      auto conn = listener.accept(5000);
      bool acked = false;
      if (conn && conn->send(frame)) {
        AckFinder finder;
        finder.acked_type = MSG_DIST_RESULTS2;
        FrameParser parser(finder, FrameParser::kMaxRxSize);
        // The deadline is checked between short receives, so a host that never acknowledges costs
        // about 2 s and counts as missing instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!finder.found && std::chrono::steady_clock::now() < deadline) {
          const std::vector<std::uint8_t> bytes = conn->receive(1, 100);
          if (!bytes.empty()) parser.feed(bytes.data(), bytes.size());
        }
        acked = finder.found;
      }
      // A failed accept or send is counted too, as both answered and missing. The main thread is
      // therefore woken in every case, even when the peer then gives up.
      std::lock_guard<std::mutex> lock(m);
      ++answered;
      if (!acked) ++missing;
      cv.notify_all();
      if (!conn) return;
    }
  });

  const TQuellonHandle h = NewInstance(1, nullptr);
  // Installed before the first open, because the first result may arrive before that call returns.
  SetTrigger2Callback(h, &CountResult);
  int opened = 0;
  for (int i = 0; i < kConnections; ++i) {
    std::int32_t err = 0;
    if (OpenTCPComms(h, ID_DSP, "127.0.0.1", listener.port(), &err)) ++opened;
    std::unique_lock<std::mutex> lock(m);
    // Keeps host and peer in step: after open number 0 it waits for answered to reach 1, so the
    // next open never starts while the peer is still busy with the previous connection.
    if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return answered > i; })) break;
  }
  DisposeInstance(h);
  listener.close();
  peer.join();
  // The peer has been joined, so its counters can be read without the lock.
  EXPECT_EQ(opened, kConnections);
  EXPECT_EQ(answered, kConnections);
  EXPECT_EQ(missing, 0);
  // A lost result makes the total too small and a repeated one makes it too large.
  EXPECT_EQ(g_results.load(), kConnections);
}

// The host closes from the callback of that very first result: the link is
// closed (the peer sees the end of the stream) on every connection.
std::atomic<TQuellonHandle> g_closing_handle{0};
// The callback receives a tag but no handle, so the handle comes from the global.
void SPORTDEVICE_CALL CloseOnResult(const TFlightResults2*, std::int32_t) { CloseComms(g_closing_handle.load()); }

TEST(FirstMessage, CloseFromTheFirstCallbackIsCarriedOut) {
  constexpr int kConnections = 200;
  testing::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  TRadarMessage result{};
  result.Destination = MY_ID;
  result.From = ID_DSP;
  result.MsgType = MSG_DIST_RESULTS2;
  result.Size = 40;
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(sim::encode_device_frame(result, frame));

  std::mutex m;
  std::condition_variable cv;
  int done = 0, closed = 0;  // guarded by m
  std::thread peer([&] {
    for (int i = 0; i < kConnections; ++i) {
      auto conn = listener.accept(5000);
      // The conditions run in order and stop at the first failure, so ended means that the
      // connection was accepted, the frame was sent and the host then closed its side within the
      // limit.
      const bool ended = conn && conn->send(frame) && conn->wait_end_of_stream(2000);
      std::lock_guard<std::mutex> lock(m);
      ++done;
      if (ended) ++closed;
      cv.notify_all();
      if (!conn) return;
    }
  });

  const TQuellonHandle h = NewInstance(2, nullptr);
  // Must be stored before the first open, since the callback may load it while OpenTCPComms is
  // still running.
  g_closing_handle = h;
  SetTrigger2Callback(h, &CloseOnResult);
  for (int i = 0; i < kConnections; ++i) {
    std::int32_t err = 0;
    // The open has to report success even if the callback has already closed the link again. The
    // same instance is reopened each time, so a close that was not carried out properly would also
    // show in later rounds.
    EXPECT_TRUE(OpenTCPComms(h, ID_DSP, "127.0.0.1", listener.port(), &err)) << err;
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return done > i; })) break;
  }
  DisposeInstance(h);
  listener.close();
  peer.join();
  EXPECT_EQ(done, kConnections);
  EXPECT_EQ(closed, kConnections);
}

}  // namespace
}  // namespace sd::test
