/*
 * Checks the enumeration of CP210x ports against a made-up sysfs tree in a temporary directory.
 * The fixture gives each test a fresh, empty tree and removes it afterwards. One test fills the
 * tree with matching and non-matching devices, the other asks for a tree that does not exist.
 */
#include "platform/cp210x_ports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A fake sysfs tree in a temporary directory.
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sd_sysfs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left under the same name.
    fs::remove_all(root_);
    fs::create_directories(devices());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path devices() const { return root_ / "bus" / "usb" / "devices"; }
  static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

  void add_device(const std::string& name, const std::string& vendor, const std::string& product) {
    fs::create_directories(devices() / name);
    write(devices() / name / "idVendor", vendor);
    write(devices() / name / "idProduct", product);
  }
  void add_interface(const std::string& name, const std::string& number, const std::string& tty) {
    // Interfaces lie beside their device, not inside it; only the name ties 1-1:1.0 to 1-1.
    fs::create_directories(devices() / name);
    write(devices() / name / "bInterfaceNumber", number);
    // An empty tty leaves this directory out, which stands for an interface without a bound
    // driver.
    if (!tty.empty()) fs::create_directories(devices() / name / tty / "tty" / tty);
  }

  fs::path root_;
};

TEST_F(FakeSysfs, FindsInterfaceZeroOfBridgesInNameOrder) {
  // Added before 1-1, so that the expected order differs from the order of creation.
  add_device("1-2", "10c4", "ea60");
  add_interface("1-2:1.0", "00", "ttyUSB4");
  add_device("1-1", "10c4", "ea60");
  add_interface("1-1:1.0", "00", "ttyUSB0");
  add_interface("1-1:1.1", "01", "ttyUSB1");  // not interface 0
  add_device("2-1", "0403", "6001");          // another maker's bridge
  add_interface("2-1:1.0", "00", "ttyUSB2");
  add_device("3-1", "10c4", "ea61");          // the USB-direct product
  add_interface("3-1:1.0", "00", "");
  add_device("4-1", "10c4", "ea60");
  add_interface("4-1:1.0", "00", "");         // driver not bound: no tty child

  const auto ports = sd::platform::enumerate_cp210x_ports(root_.string());
  // Of five devices, 2-1 drops out by its vendor and 3-1 by its product.
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0].instance_name, "1-1:1.0");
  EXPECT_EQ(ports[0].port_name, "COM1");
  EXPECT_EQ(ports[1].instance_name, "1-2:1.0");
  // The COM number is the ttyUSB number plus one: ttyUSB4 is COM5.
  EXPECT_EQ(ports[1].port_name, "COM5");
  EXPECT_EQ(ports[2].instance_name, "4-1:1.0");
  // An interface without a tty is still listed, with an empty port name.
  EXPECT_EQ(ports[2].port_name, "");
}

TEST_F(FakeSysfs, MissingTreeGivesNoPorts) {
  EXPECT_TRUE(sd::platform::enumerate_cp210x_ports((root_ / "absent").string()).empty());
}

}  // namespace
