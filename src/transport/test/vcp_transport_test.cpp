// The COM port transport on a real pseudo-terminal: line settings, failures,
// unplugging, and enumeration from a fake sysfs tree.
#include "transport/vcp_sport_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/test/pty_pair.h"
#include "transport/test/transport_fixture.h"

namespace sd::testing {
namespace {

constexpr int kCom = 6;

TEST(VcpTransport, SetBaudKeepsWhatWasFoundAndCloseRestoresIt) {
  PtyPair pty(kCom);
  ASSERT_TRUE(pty.ok());
  pty.set_unusual_settings();
  const LineSettings found = pty.slave_settings();

  TVCPSportDevice dev(0);
  ASSERT_TRUE(dev.Open(kCom, 115200, 0));
  EXPECT_EQ(pty.slave_settings().baud(), 115200u);
  pty.clear_hang_up_on_close();  // changed behind the transport's back: SetBaud starts from what open saved
  ASSERT_TRUE(dev.SetBaud(57600));
  const LineSettings changed = pty.slave_settings();
  EXPECT_EQ(changed.baud(), 57600u);
  EXPECT_TRUE(changed.raw_8n1());
  EXPECT_TRUE(changed.clocal_cread());
  EXPECT_TRUE(changed.hardware_flow());     // as found
  EXPECT_TRUE(changed.hang_up_on_close());  // as found
  EXPECT_FALSE(dev.SetBaud(0));
  dev.Close();
  EXPECT_EQ(pty.slave_settings(), found);
  EXPECT_FALSE(dev.SetBaud(9600));
  EXPECT_EQ(pty.slave_settings(), found);
}

TEST(VcpTransport, OpenFailuresLeaveNothingOpen) {
  PtyPair pty(kCom);
  ASSERT_TRUE(pty.ok());
  TVCPSportDevice dev(0);
  EXPECT_FALSE(dev.Open(kCom, 0, 0));
  EXPECT_FALSE(dev.Open(kCom, -1, 0));
  EXPECT_FALSE(dev.Open(0, 115200, 0));
  EXPECT_FALSE(dev.Open(200, 115200, 0));
  EXPECT_FALSE(dev.IsOpen());
  // Open on an open transport closes it first; a failed new open leaves it closed.
  ASSERT_TRUE(dev.Open(kCom, 115200, 0));
  ASSERT_TRUE(dev.Open(kCom, 9600, 0));
  EXPECT_EQ(pty.slave_settings().baud(), 9600u);
  EXPECT_FALSE(dev.Open(200, 9600, 0));
  EXPECT_FALSE(dev.IsOpen());
}

TEST(VcpTransport, DeviceThatStopsTakingDataCannotHoldCloseOrTheHost) {
  PtyPair pty(kCom);  // the master is never read
  ASSERT_TRUE(pty.ok());
  Recorder rec;
  TVCPSportDevice dev(0);
  rec.attach(dev);
  ASSERT_TRUE(dev.Open(kCom, 115200, 0));
  const std::vector<std::uint8_t> chunk(100, 0x00);
  bool refused = false;
  for (int i = 0; i < 10000 && !refused; ++i) refused = !dev.SendRawBlocking(chunk.data(), 100);
  ASSERT_TRUE(refused);  // a short write at its deadline, not a hang
  EXPECT_TRUE(rec.blocking_errors.empty());

  const TRadarMessage m = make_message(ID_DSP, 0x38, std::vector<std::uint8_t>(255, 0x11));
  ASSERT_TRUE(dev.SendMessage(&m));
  ASSERT_TRUE(rec.wait([&] { return !rec.write_errors.empty(); }));
  EXPECT_EQ(rec.write_errors[0], 0);
  ASSERT_TRUE(dev.SendMessage(&m));  // under way when Close comes
  const auto t0 = std::chrono::steady_clock::now();
  dev.Close();
  EXPECT_LT(ms_since(t0), 2000);  // one write deadline (about 300 ms), loosely
  EXPECT_TRUE(dev.Open(kCom, 115200, 0));  // released: the port opens again
}

namespace fs = std::filesystem;

TEST(VcpTransport, EnumeratesBridgePortsAsUtf16Entries) {
  const fs::path root = fs::temp_directory_path() / ("sd_vcp_sysfs_" + std::to_string(::getpid()));
  const fs::path devices = root / "bus" / "usb" / "devices";
  fs::remove_all(root);
  auto put = [](const fs::path& f, const char* text) {
    fs::create_directories(f.parent_path());
    std::ofstream(f) << text << "\n";
  };
  auto bridge = [&](const std::string& dev, const std::string& intf, const char* vendor, const char* tty) {
    put(devices / dev / "idVendor", vendor);
    put(devices / dev / "idProduct", "ea60");
    put(devices / intf / "bInterfaceNumber", "00");
    if (tty != nullptr) fs::create_directories(devices / intf / tty);
  };
  bridge("1-1", "1-1:1.0", "10c4", "ttyUSB2");
  bridge("1-2", "1-2:1.0", "10c4", "ttyUSB0");
  bridge("3", "3:0", "10c4", "ttyUSB5");        // instance name of 3 characters: no entry
  bridge("2-4", "2-4:1.0", "10c4", nullptr);    // no tty child: no port name
  bridge("2-5", "2-5:1.0", "0403", "ttyUSB7");  // another maker's bridge

  TVCPSportDevice dev(0, root.string());
  std::int32_t n = -1;
  ASSERT_TRUE(dev.GetNumDevices(n, -1));
  ASSERT_EQ(n, 3);
  const std::u16string expected[] = {u"COM3: 1-1:", u"COM1: 1-2:", u": 2-4:"};
  for (int i = 0; i < 3; ++i) {
    char* text = nullptr;
    ASSERT_TRUE(dev.GetDeviceProductString(text, i));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), expected[i]) << i;
  }
  char* text = reinterpret_cast<char*>(&n);
  EXPECT_FALSE(dev.GetDeviceProductString(text, 3));
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(dev.GetDeviceProductString(text, -1));

  fs::remove_all(root);
  ASSERT_TRUE(dev.GetNumDevices(n, 0));
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace sd::testing
