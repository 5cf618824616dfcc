/*
 * Checks address parsing, TcpSocket and WakeEvent, using real loopback connections for the socket
 * behaviour. The connected tests share a path: listen, connect, in most cases accept the peer,
 * then act from the peer or a second thread and look at what the socket reports. Where a deadline
 * is tested, the elapsed time is bounded on both sides: the lower bound shows that the call really
 * waited, the upper one that it gave up. Addresses and ports go to connect in network byte order.
 */
#include "platform/tcp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/test/loopback_listener.h"

namespace {

using sd::platform::parse_ipv4_address;

std::uint32_t octets(unsigned a, unsigned b, unsigned c, unsigned d) {
  // Network byte order is the order of the octets in memory.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                 static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
  std::uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

TEST(Ipv4AddressText, ParsesDottedFormsOnly) {
  // In a short form the last part fills the remaining octets, so the 1 of 127.1 becomes 0.0.1.
  // Host names count as invalid, even localhost, as do five parts and empty text.
  struct Case {
    const char* text;
    std::uint32_t expected;
  } cases[] = {
      {"192.168.1.10", octets(192, 168, 1, 10)},
      {"127.0.0.1", octets(127, 0, 0, 1)},
      {"127.1", octets(127, 0, 0, 1)},         // short dotted forms
      {"0x7f.0.0.01", octets(127, 0, 0, 1)},   // hex and octal parts
      {"localhost", sd::platform::kInvalidIpv4Address},
      {"device.example", sd::platform::kInvalidIpv4Address},
      {"1.2.3.4.5", sd::platform::kInvalidIpv4Address},
      {"", sd::platform::kInvalidIpv4Address},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ipv4_address(c.text), c.expected) << c.text;
  EXPECT_EQ(parse_ipv4_address(nullptr), sd::platform::kInvalidIpv4Address);
}

TEST(TcpSocket, ConnectFailsWithoutListenerAndForTheInvalidAddress) {
  sd::testing::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  const auto port = listener.port_network_order();
  // The port was just bound and is now released, so a connect to it should find nobody listening.
  listener.close();
  sd::platform::TcpSocket s;
  EXPECT_FALSE(s.connect(sd::testing::LoopbackListener::address_network_order(), port));
  EXPECT_FALSE(s.connect(sd::platform::kInvalidIpv4Address, port));
  EXPECT_FALSE(s.is_open());
}

TEST(TcpSocket, SendToPeerThatStopsReadingEndsAtItsDeadline) {
  sd::testing::LoopbackListener listener;
  sd::platform::TcpSocket s;
  ASSERT_TRUE(s.connect(sd::testing::LoopbackListener::address_network_order(), listener.port_network_order()));
  auto peer = listener.accept(5000);
  ASSERT_NE(peer, nullptr);
  // The peer never reads in this test; a small buffer brings the stall on sooner.
  peer->shrink_receive_buffer();
  const std::vector<std::uint8_t> chunk(200, 0x55);
  // Fill the buffers; once full, a 200-byte send gives up after about 225 ms.
  bool failed = false;
  // The count only stops a send that never fails: 200000 chunks of 200 bytes are 40 MB, meant to
  // be far more than the buffers take.
  for (int i = 0; i < 200000 && !failed; ++i) {
    // Timed afresh for each send, so the time spent filling the buffers does not count towards the
    // one that fails.
    const auto t0 = std::chrono::steady_clock::now();
    failed = !s.send_all(chunk.data(), chunk.size());
    if (failed) {
      const auto took = std::chrono::steady_clock::now() - t0;
      // Well under the expected 225 ms to allow for timing differences, yet long enough to rule
      // out a send that fails at once.
      EXPECT_GE(took, std::chrono::milliseconds(150));
      EXPECT_LT(took, std::chrono::seconds(5));
    }
  }
  EXPECT_TRUE(failed);
}

TEST(TcpSocket, ShutdownEndsAWaitAndTheStreamReadsAsEnded) {
  sd::testing::LoopbackListener listener;
  sd::platform::TcpSocket s;
  ASSERT_TRUE(s.connect(sd::testing::LoopbackListener::address_network_order(), listener.port_network_order()));
  auto peer = listener.accept(5000);
  ASSERT_NE(peer, nullptr);
  sd::platform::WakeEvent stop;
  // The order of the two threads does not matter: if shutdown runs before the wait begins, the
  // ended stream is still there to be reported.
  std::thread t([&] { s.shutdown(); });
  EXPECT_EQ(s.wait_readable(stop), sd::platform::IoReadiness::kReady);
  t.join();
  std::uint8_t buf[16];
  EXPECT_EQ(s.receive(buf, sizeof buf), sd::platform::TcpSocket::kEndOfStream);
  const std::uint8_t byte = 1;
  EXPECT_FALSE(s.send_all(&byte, 1));  // no SIGPIPE: the test process is still here
}

// A peer that never answers costs the connect deadline, not the system's limit.
TEST(TcpSocket, ConnectToAPeerThatNeverAnswersEndsAtItsDeadline) {
  sd::testing::FullListener full;
  // Without a connect that hangs there is no deadline to measure, so the test is skipped rather
  // than failed.
  if (!full.ok()) GTEST_SKIP() << "this system answers connects to a full accept queue";
  sd::platform::TcpSocket s;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.connect(sd::testing::LoopbackListener::address_network_order(), full.port_network_order(), 300));
  const auto took = std::chrono::steady_clock::now() - t0;
  // Slightly below the 300 ms passed to connect, which leaves room for timer rounding; an
  // immediate refusal would still fail here.
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_FALSE(s.is_open());
}

// Nothing waiting, an orderly close and a reset read differently.
TEST(TcpSocket, ReceiveTellsNothingWaitingFromEndedAndReset) {
  // Each round uses a new listener and connection, since the previous one has ended.
  for (const bool reset : {false, true}) {
    sd::testing::LoopbackListener listener;
    sd::platform::TcpSocket s;
    ASSERT_TRUE(s.connect(sd::testing::LoopbackListener::address_network_order(), listener.port_network_order()));
    auto peer = listener.accept(5000);
    ASSERT_NE(peer, nullptr);
    std::uint8_t buf[16];
    // Connected but with nothing sent yet: 0 must stay distinct from both kEndOfStream and the -1
    // of a reset.
    EXPECT_EQ(s.receive(buf, sizeof buf), 0);
    ASSERT_TRUE(peer->send({1, 2, 3}));
    // The three bytes are sent before either ending, so the orderly round must deliver them first
    // and report the end only on the next receive.
    reset ? peer->reset() : peer->close();
    sd::platform::WakeEvent stop;
    ASSERT_EQ(s.wait_readable(stop), sd::platform::IoReadiness::kReady);
    long n = s.receive(buf, sizeof buf);
    if (!reset) {
      EXPECT_EQ(n, 3);  // what was sent before the close is still delivered
      n = s.receive(buf, sizeof buf);
      EXPECT_EQ(n, sd::platform::TcpSocket::kEndOfStream);
    } else {
      // A reset may discard what was still unread.
      if (n == 3) n = s.receive(buf, sizeof buf);
      EXPECT_EQ(n, -1);
    }
  }
}

TEST(WakeEvent, StopRequestEndsAWaitAndStays) {
  sd::testing::LoopbackListener listener;
  sd::platform::TcpSocket s;
  // The connection is never accepted and carries no data, so only the stop request can end the
  // wait below.
  ASSERT_TRUE(s.connect(sd::testing::LoopbackListener::address_network_order(), listener.port_network_order()));
  sd::platform::WakeEvent stop;
  // A zero limit just polls, showing that the event starts out unsignalled.
  EXPECT_FALSE(stop.wait(0));
  std::thread t([&] { stop.signal(); });
  EXPECT_EQ(s.wait_readable(stop), sd::platform::IoReadiness::kWoken);
  t.join();
  EXPECT_TRUE(stop.signalled());
  // The earlier wait did not use up the signal, so this one succeeds as well.
  EXPECT_TRUE(stop.wait(1000));
}

}  // namespace
