// The driver version query on fake sysfs trees, and the library generation it selects.
#include <gtest/gtest.h>

#include "platform/device_driver_version.h"
#include "transport/usb/test/fake_sysfs.h"
#include "transport/usb/usbxp_generation.h"

namespace sd::testing {
namespace {

// Both names are in the Windows form, a setup class and a hardware id; the tests expect them to
// find devices in a Linux sysfs tree.
constexpr const char* kClass = "Universal Serial Bus controllers";
constexpr const char* kRadar = "USB\\VID_10C4&PID_EA61";

TEST(DriverVersion, FourPartsFromTheBoundDriverModule) {
  FakeSysfs sys;
  sys.add_device("1-1", "10c4", "ea61", "0100", "siusbxp", "2.3.4.5");
  std::uint64_t version = 0;
  ASSERT_TRUE(platform::GetDeviceDriverVersion(kClass, kRadar, version, sys.root()));
  EXPECT_EQ(version, 562962838585349ull);
  // Starting at -1, a part that the call leaves unwritten fails its check below.
  std::int32_t major = -1, minor = -1, release = -1, build = -1;
  ASSERT_TRUE(platform::GetDeviceDriverVersion(kClass, kRadar, major, minor, release, build, sys.root()));
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 3);
  EXPECT_EQ(release, 4);
  EXPECT_EQ(build, 5);
}

struct MatchCase {
  const char* vendor;
  const char* product;
  const char* revision;
  const char* wanted;
  bool matches;
};

TEST(DriverVersion, HardwareIdIsAPrefixOfTheFirstIdWithoutLetterCase) {
  const MatchCase cases[] = {
      {"10c4", "ea61", "0100", "USB\\VID_10C4&PID_EA61", true},
      {"10C4", "EA61", "0100", "usb\\vid_10c4&pid_ea61&rev_0100", true},
      {"10c4", "ea61", "0100", "USB\\VID_10C4&PID_EA61&REV_0100", true},
      {"10c4", "ea60", "0100", "USB\\VID_10C4&PID_EA61", false},
      {"10c4", "ea61", "0100", "USB\\VID_10C4&PID_EA61&REV_0200", false},
      {"10c4", "ea61", "0100", "VID_10C4&PID_EA61", false},  // only at the start
  };
  // Each case gets its own tree, so a device from an earlier row cannot supply the match.
  for (const MatchCase& c : cases) {
    FakeSysfs sys;
    // The version text is valid in every row, so the result turns on the id comparison alone.
    sys.add_device("1-1", c.vendor, c.product, c.revision, "siusbxp", "3.1");
    std::uint64_t version = 0;
    EXPECT_EQ(platform::GetDeviceDriverVersion(kClass, c.wanted, version, sys.root()), c.matches)
        << c.vendor << ":" << c.product << " " << c.wanted;
  }
}

TEST(DriverVersion, FailuresWriteNothing) {
  FakeSysfs sys;
  sys.add_device("1-1", "10c4", "ea60", "0100", "cp210x", "1.0");
  sys.add_device("1-2", "10c4", "ea61", "0100", "siusbxp");           // first match: no version file
  sys.add_device("1-3", "10c4", "ea61", "0100", "siusbxp2", "2.0");  // later matches are not examined
  // The 7 is a marker: it must survive all three failing calls, which share this variable.
  std::uint64_t version = 7;
  EXPECT_FALSE(platform::GetDeviceDriverVersion(kClass, kRadar, version, sys.root()));
  // Device 1-1 has this id and a driver with a version, so the class name is what makes this call
  // fail.
  EXPECT_FALSE(platform::GetDeviceDriverVersion("Ports (COM & LPT)", "USB\\VID_10C4&PID_EA60", version, sys.root()));
  EXPECT_FALSE(platform::GetDeviceDriverVersion(kClass, kRadar, version, sys.root() + "/absent"));
  EXPECT_EQ(version, 7u);
}

TEST(DriverVersion, VersionTexts) {
  // Missing parts count as zero, so "3" equals 3.0.0.0. A part must fit in 16 bits: 65535 passes
  // and 65536 fails. Empty parts, a fifth part and trailing text are refused.
  const struct {
    const char* text;
    bool ok;
    std::uint64_t value;
  } cases[] = {
      {"3", true, 0x0003000000000000ull},        {"3.1", true, 0x0003000100000000ull},
      {"65535.0.0.1", true, 0xFFFF000000000001ull}, {"", false, 0},
      {"65536", false, 0},                        {"1.2.3.4.5", false, 0},
      {"1..2", false, 0},                         {"2.1-k", false, 0},
  };
  for (const auto& c : cases) {
    std::uint64_t value = 0;
    EXPECT_EQ(platform::ParseDriverVersion(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(DriverVersion, MajorVersionTwoSelectsGenerationTwo) {
  const struct {
    const char* version;  // nullptr: no driver found
    bool generation2;
  } cases[] = {{"2.3.4.5", true}, {"3", false}, {"3.1.0.0", false}, {nullptr, false}};
  // Only major version 2 gives generation 2. The last row leaves the tree without devices and
  // shows that generation 3 is also the choice when no driver is found.
  for (const auto& c : cases) {
    FakeSysfs sys;
    if (c.version != nullptr) sys.add_device("2-1", "10c4", "ea61", "0100", "siusbxp", c.version);
    const auto device = CreateUSBXpSportDeviceForDriver(1, sys.root());
    ASSERT_NE(device, nullptr);
    // The two casts are checked as opposites, so exactly one of the two classes must fit.
    EXPECT_EQ(dynamic_cast<TUSBXp2SportDevice*>(device.get()) != nullptr, c.generation2)
        << (c.version ? c.version : "none");
    EXPECT_EQ(dynamic_cast<TUSBXp3SportDevice*>(device.get()) != nullptr, !c.generation2);
  }
}

}  // namespace
}  // namespace sd::testing
