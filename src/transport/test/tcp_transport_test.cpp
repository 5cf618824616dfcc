// The TCP transport against real loopback listeners: addresses, the missing
// enumeration, and a peer that stops reading (lost peers: link_loss_test.cpp).
#include "transport/tcp_sport_device.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/tcp_socket.h"
#include "platform/test/loopback_listener.h"
#include "transport/test/transport_fixture.h"

namespace sd::testing {
namespace {

struct Connected {
  LoopbackListener listener;
  TTCPSportDevice dev{0};
  std::unique_ptr<PeerConnection> peer;
  bool open(Recorder& rec) {
    rec.attach(dev);
    if (!dev.Open(listener.port_network_order(), 0, LoopbackListener::address_network_order())) return false;
    peer = listener.accept(5000);
    return peer != nullptr;
  }
};

TEST(TcpTransport, HostNameAddressFailsToOpen) {
  LoopbackListener listener;
  TTCPSportDevice dev(0);
  const std::uint32_t address = platform::parse_ipv4_address("localhost");
  EXPECT_EQ(address, platform::kInvalidIpv4Address);
  EXPECT_FALSE(dev.Open(listener.port_network_order(), 0, address));
  EXPECT_FALSE(dev.IsOpen());
  EXPECT_EQ(listener.accept(0), nullptr);
}

TEST(TcpTransport, NoEnumerationAndNoBaudRate) {
  Recorder rec;
  Connected c;
  ASSERT_TRUE(c.open(rec));
  std::int32_t n = 1234;
  char sentinel = 'x';
  char* text = &sentinel;
  EXPECT_FALSE(c.dev.GetNumDevices(n, -1));
  EXPECT_FALSE(c.dev.GetDeviceProductString(text, 0));
  EXPECT_FALSE(c.dev.SetBaud(9600));
  EXPECT_EQ(n, 1234);
  EXPECT_EQ(text, &sentinel);
}

TEST(TcpTransport, PeerThatStopsReadingCannotHoldCloseOrTheHost) {
  Recorder rec;
  Connected c;
  ASSERT_TRUE(c.open(rec));
  c.peer->shrink_receive_buffer();
  const std::vector<std::uint8_t> chunk(100, 0x00);
  bool refused = false;
  for (int i = 0; i < 200000 && !refused; ++i) refused = !c.dev.SendRawBlocking(chunk.data(), 100);
  ASSERT_TRUE(refused);  // a short write after its deadline, not a hang
  EXPECT_TRUE(rec.blocking_errors.empty());

  // Queued sends now fail at their deadline (the system may still find room for a few first).
  const TRadarMessage m = make_message(ID_DSP, 0x38, std::vector<std::uint8_t>(255, 0x11));
  bool write_failed = false;
  for (int i = 0; i < 2000 && !write_failed; ++i) {
    c.dev.SendMessage(&m);
    write_failed = rec.wait([&] { return !rec.write_errors.empty(); }, 20);
  }
  ASSERT_TRUE(write_failed);
  EXPECT_EQ(rec.write_errors[0], 0);
  // The queue may still hold messages that fail one deadline after another;
  // each failure frees a place.
  ASSERT_TRUE(rec.wait([&] { return c.dev.SendMessage(&m); }, 10000));  // under way when Close comes
  const auto t0 = std::chrono::steady_clock::now();
  c.dev.Close();
  EXPECT_LT(ms_since(t0), 2000);  // one write deadline (about 300 ms), loosely
}

}  // namespace
}  // namespace sd::testing
