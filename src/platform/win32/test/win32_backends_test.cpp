// The Win32 backends themselves under Wine, against the native simulator: a
// COM port (Wine's COM link to the simulator's pty) and a TCP socket move a
// request and its answer, their readers wait on the device and on the stop
// request together (a stop ends a wait at once), and a closed port has its
// line settings back.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/serial_port.h"
#include "platform/tcp_socket.h"
#include "platform/wake_event.h"
#include "protocol/frame_encoder.h"
#include "quellon/test/windows/sim_link.h"

namespace {

using sd::platform::IoReadiness;
using sd::platform::SerialPort;
using sd::platform::TcpSocket;
using sd::platform::WakeEvent;

constexpr auto kPromptly = std::chrono::seconds(5);  // loose: only "not stuck"

// A detection-mode request, as the library frames it.
sd::FrameEncoder request_frame() {
  TRadarMessage request{};
  request.Destination = ID_DSP;
  request.From = MY_ID;
  request.MsgType = MSG_DETECTION_MODE;
  sd::FrameEncoder encoder;
  EXPECT_TRUE(encoder.TxMessage(request));
  return encoder;
}

// Reads until a frame's end byte arrives; false when the link fails or stops.
template <class Link>
bool read_answer(Link& link, const WakeEvent& stop, long (Link::*read)(std::uint8_t*, std::size_t)) {
  std::uint8_t buffer[512];
  for (int pass = 0; pass < 100; ++pass) {
    if (link.wait_readable(stop) != IoReadiness::kReady) return false;
    const long n = (link.*read)(buffer, sizeof buffer);
    if (n < 0) return false;  // failed, or the end of the stream
    if (n > 0 && buffer[n - 1] == MSG_TAIL) return true;
  }
  return false;
}

// A wait with nothing coming ends when another thread signals the stop request.
template <class Link>
void stop_ends_a_wait(const Link& link) {
  WakeEvent stop;
  const auto t0 = std::chrono::steady_clock::now();
  std::thread stopper([&] { stop.signal(); });
  EXPECT_EQ(link.wait_readable(stop), IoReadiness::kWoken);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kPromptly);
}

DCB line_settings(int com) {
  const std::string path = sd::platform::com_port_device_path(com);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DCB d{};
  d.DCBlength = sizeof d;
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
  if (h != INVALID_HANDLE_VALUE) {
    EXPECT_TRUE(GetCommState(h, &d));
    CloseHandle(h);
  }
  return d;
}

TEST(Win32SerialPort, MovesARequestAndItsAnswerAndStopsOnRequest) {
  const int com = sd::wine_test::com_sim();
  ASSERT_NE(com, 0) << "no COM port simulator (run through with-radarsim --com N)";
  EXPECT_EQ(sd::platform::com_port_device_path(com), "\\\\.\\COM" + std::to_string(com));
  const DWORD rate_before = line_settings(com).BaudRate;
  const DWORD other_rate = rate_before == 57600 ? 115200 : 57600;
  {
    SerialPort port;
    ASSERT_TRUE(port.open(com, static_cast<int>(other_rate)));
    stop_ends_a_wait(port);  // nothing asked yet, so nothing arrives
    const sd::FrameEncoder frame = request_frame();
    WakeEvent never;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(port.write_all(frame.data(), static_cast<std::size_t>(frame.size())));
      EXPECT_TRUE(read_answer(port, never, &SerialPort::read)) << "request " << i;
    }
    EXPECT_TRUE(port.set_baud(115200));
  }
  EXPECT_EQ(line_settings(com).BaudRate, rate_before);  // put back at close
}

TEST(Win32SerialPort, MissingPortDoesNotOpen) {
  SerialPort port;
  EXPECT_FALSE(port.open(198, 115200));
  EXPECT_FALSE(port.is_open());
  EXPECT_FALSE(port.open(0, 115200));
}

TEST(Win32TcpSocket, MovesARequestAndItsAnswerAndStopsOnRequest) {
  const auto sim = sd::wine_test::tcp_sim();
  ASSERT_NE(sim.port, 0) << "no TCP simulator (run through with-radarsim --tcp)";
  TcpSocket socket;
  ASSERT_TRUE(socket.connect(sd::platform::parse_ipv4_address(sim.address.c_str()),
                             sd::platform::host_to_network_u16(sim.port)));
  const sd::FrameEncoder frame = request_frame();
  WakeEvent never;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(socket.send_all(frame.data(), static_cast<std::size_t>(frame.size())));
    EXPECT_TRUE(read_answer(socket, never, &TcpSocket::receive)) << "request " << i;
  }
  // A new connection, on which nothing is asked and so nothing arrives.
  socket.close();
  ASSERT_TRUE(socket.connect(sd::platform::parse_ipv4_address(sim.address.c_str()),
                             sd::platform::host_to_network_u16(sim.port)));
  stop_ends_a_wait(socket);
}

TEST(Win32TcpSocket, AddressesAreParsedAsInetAddrDoes) {
  EXPECT_EQ(sd::platform::parse_ipv4_address("127.0.0.1"), 0x0100007Fu);
  EXPECT_EQ(sd::platform::parse_ipv4_address("0x7f.1"), 0x0100007Fu);
  EXPECT_EQ(sd::platform::parse_ipv4_address("localhost"), sd::platform::kInvalidIpv4Address);
  EXPECT_EQ(sd::platform::host_to_network_u16(5000), 0x8813);
}

TEST(Win32WakeEvent, StaysSignalledAndTimesOut) {
  WakeEvent e;
  ASSERT_TRUE(e.valid());
  EXPECT_FALSE(e.wait(10));
  e.signal();
  EXPECT_TRUE(e.wait(0));
  EXPECT_TRUE(e.signalled());
}

}  // namespace
