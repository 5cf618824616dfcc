// Quellon.dll as a Windows host uses it: linked through its import library,
// run under Wine, with the native simulator as the radar over loopback TCP
// and over a COM port (Wine's COM port leads to the simulator's pty).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "quellon.h"
#include "quellon/test/windows/sim_link.h"

namespace {

using sd::wine_test::Signal;

constexpr DWORD kShotDeadlineMs = 10000;

Signal shot_arrived;
std::atomic<int> shots{0};
std::atomic<float> last_speed{0};
std::atomic<DWORD> callback_thread{0};

void SPORTDEVICE_CALL on_shot(const TFlightResults2* results, int32_t tag) {
  if (tag != 77) return;
  last_speed = results->LaunchSpeed;
  callback_thread = GetCurrentThreadId();
  ++shots;
  shot_arrived.set();
}

class Instance {
 public:
  Instance() {
    std::int32_t err = -1;
    handle_ = NewInstance(77, &err);
    EXPECT_NE(handle_, 0u);
    EXPECT_EQ(err, errZero);
  }
  ~Instance() { DisposeInstance(handle_); }
  TQuellonHandle get() const { return handle_; }

 private:
  TQuellonHandle handle_ = 0;
};

// Identifies the radar, arms it and waits for the shot the simulator sends on arming.
void identify_arm_and_receive_a_shot(TQuellonHandle h) {
  std::int32_t err = errZero;
  TKelbryInfo info{};
  ASSERT_TRUE(GetKelbryInfo(h, &info, &err)) << ErrorText(err);
  char* version = nullptr;
  ASSERT_TRUE(GetRadarVersion(h, &version));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version).rfind("2.17", 0), 0u) << version;

  shots = 0;
  shot_arrived.reset();
  SetTrigger2Callback(h, on_shot);
  ASSERT_TRUE(Arm(h, 0, &err)) << ErrorText(err);
  ASSERT_TRUE(shot_arrived.wait(kShotDeadlineMs)) << "no shot within the deadline";
  EXPECT_GT(last_speed.load(), 10.0f);
  // Callbacks come from the link's reader thread, not from the host's.
  EXPECT_NE(callback_thread.load(), GetCurrentThreadId());
  SetTrigger2Callback(h, nullptr);
  EXPECT_TRUE(Disarm(h, &err)) << ErrorText(err);
  CloseComms(h);
}

TEST(QuellonDll, IdentifiesArmsAndReceivesAShotOverTcp) {
  const auto sim = sd::wine_test::tcp_sim();
  ASSERT_NE(sim.port, 0) << "no TCP simulator (run through with-radarsim --tcp)";
  Instance radar;
  std::int32_t err = errZero;
  ASSERT_TRUE(OpenTCPComms(radar.get(), ID_DSP, sim.address.c_str(), sim.port, &err)) << ErrorText(err);
  identify_arm_and_receive_a_shot(radar.get());
  // The same instance connects again after CloseComms.
  ASSERT_TRUE(OpenTCPComms(radar.get(), ID_DSP, sim.address.c_str(), sim.port, &err)) << ErrorText(err);
  identify_arm_and_receive_a_shot(radar.get());
}

TEST(QuellonDll, IdentifiesArmsAndReceivesAShotOverAComPort) {
  const int com = sd::wine_test::com_sim();
  ASSERT_NE(com, 0) << "no COM port simulator (run through with-radarsim --com N)";
  Instance radar;
  std::int32_t err = errZero;
  const TCommInfo link{com, 115200, ID_DSP};
  ASSERT_TRUE(OpenComms(radar.get(), &link, &err)) << ErrorText(err);
  identify_arm_and_receive_a_shot(radar.get());
}

TEST(QuellonDll, RefusesWhatTheLinuxLibraryRefuses) {
  Instance radar;
  std::int32_t err = errZero;
  EXPECT_FALSE(OpenTCPComms(radar.get(), ID_DSP, "localhost", 5000, &err));  // no name resolution
  EXPECT_EQ(err, errPortNotOpened);
  err = errZero;
  const TCommInfo absent{199, 115200, ID_DSP};
  EXPECT_FALSE(OpenComms(radar.get(), &absent, &err));
  EXPECT_EQ(err, errPortNotOpened);
  err = errZero;
  const TCommInfo usb{-1, 115200, ID_DSP};  // no vendor library beside the program
  EXPECT_FALSE(OpenComms(radar.get(), &usb, &err));
  EXPECT_EQ(err, errPortNotOpened);
  err = errZero;
  EXPECT_FALSE(Arm(radar.get(), 0, &err));
  EXPECT_EQ(err, errPortNotOpened);
  EXPECT_FALSE(Arm(0, 0, &err));  // no such instance
  EXPECT_STREQ(ErrorText(-1), "Undefined error.");
  EXPECT_STREQ(ErrorText(11), "Failed to load \"SiUSBXp.dll\".");
  DisposeInstance(0);
}

// The bridge driver's records: one instance key per device it has seen, its
// port name under "Device Parameters".
class BridgeRegistry : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_10c4&Pid_ea60&Mi_00";
  void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey); }
  void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey); }
  static void add(const std::string& instance, const char* port_name) {
    HKEY key = nullptr;
    const std::string path = std::string(kKey) + "\\" + instance + "\\Device Parameters";
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (port_name != nullptr)
      RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port_name),
                     static_cast<DWORD>(std::strlen(port_name) + 1));
    RegCloseKey(key);
  }
  static std::string entry(TQuellonHandle h, int index) {
    char* text = nullptr;
    if (!GetDeviceProductString(h, &text, index) || text == nullptr) return "<none>";
    std::string s;
    for (auto* p = reinterpret_cast<const char16_t*>(text); *p != 0; ++p) s.push_back(static_cast<char>(*p));
    return s;
  }
};

TEST_F(BridgeRegistry, ComPortsAreListedFromTheDriversRecords) {
  add("ABCDEF", "COM7");
  add("abc", "COM8");         // a name of 3 characters gives no entry
  add("XYZ0123", nullptr);    // no port name: the entry starts with ": "
  Instance radar;
  std::int32_t count = -1;
  ASSERT_TRUE(GetNumDevices(radar.get(), &count, -1));  // negative flags: the COM port list
  ASSERT_EQ(count, 2);
  EXPECT_EQ(entry(radar.get(), 0), "COM7: ABC");
  EXPECT_EQ(entry(radar.get(), 1), ": XYZ0");
}

TEST_F(BridgeRegistry, NoDriverRecordsIsAnEmptyList) {
  Instance radar;
  std::int32_t count = -1;
  ASSERT_TRUE(GetNumDevices(radar.get(), &count, -1));
  EXPECT_EQ(count, 0);
}

}  // namespace
