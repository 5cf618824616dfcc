// COM port enumeration through the exports reads the USB device tree where
// SPORTDEVICE_SYSFS_DIR points, as the driver-version query does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "quellon.h"

namespace {

namespace fs = std::filesystem;

class ComPortEnumeration : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sd_enum_sysfs_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    const fs::path bridge = root_ / "bus" / "usb" / "devices" / "7-3";
    fs::create_directories(bridge);
    std::ofstream(bridge / "idVendor") << "10c4\n";
    std::ofstream(bridge / "idProduct") << "ea60\n";
    const fs::path interface0 = root_ / "bus" / "usb" / "devices" / "7-3:1.0";
    fs::create_directories(interface0 / "ttyUSB6" / "tty" / "ttyUSB6");
    std::ofstream(interface0 / "bInterfaceNumber") << "00\n";
    ::setenv("SPORTDEVICE_SYSFS_DIR", root_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("SPORTDEVICE_SYSFS_DIR");
    fs::remove_all(root_);
  }

  fs::path root_;
};

TEST_F(ComPortEnumeration, HonoursTheSysfsDirectory) {
  std::int32_t err = -1;
  const TQuellonHandle h = NewInstance(0, &err);
  ASSERT_NE(h, 0u);
  std::int32_t count = -1;
  ASSERT_TRUE(GetNumDevices(h, &count, -1));
  ASSERT_EQ(count, 1);
  char* text = nullptr;
  ASSERT_TRUE(GetDeviceProductString(h, &text, 0));
  // UTF-16 code units: the port, then the interface name without its last 3 characters.
  std::string narrow;
  for (const auto* p = reinterpret_cast<const char16_t*>(text); *p != 0; ++p) narrow.push_back(static_cast<char>(*p));
  EXPECT_EQ(narrow, "COM7: 7-3:");
  DisposeInstance(h);
}

}  // namespace
