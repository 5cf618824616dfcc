// libquellon.so over "USB": the substitute library of the generation that the
// (fake) installed driver selects, forwarding to the device simulator.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "quellon.h"
#include "quellon/test/host_recorder.h"
#include "sim/simulator.h"
#include "transport/usb/test/fake_sysfs.h"
#include "transport/usb/test/substitute.h"
#include "transport/usb/usbxp_api.h"

namespace sd::testing {
namespace {

using sd::test::HostRecorder;

// Error callbacks of the host, recorded per kind.
struct CommsErrors {
  // Guards both lists, which the callbacks fill while the test thread reads them.
  std::mutex lock;
  std::vector<int> read, blocking;
};
// The callbacks are plain functions without access to the fixture, so the lists live here. They
// outlast a single test, which is why SetUp clears them.
CommsErrors& comms_errors() {
  static CommsErrors e;
  return e;
}
void SPORTDEVICE_CALL OnReadError(std::int32_t code, std::int32_t /*tag*/) {
  std::lock_guard<std::mutex> lock(comms_errors().lock);
  comms_errors().read.push_back(code);
}
void SPORTDEVICE_CALL OnBlockingWriteError(std::int32_t code, std::int32_t /*tag*/) {
  std::lock_guard<std::mutex> lock(comms_errors().lock);
  comms_errors().blocking.push_back(code);
}

// The parameter is the library generation. Both substitutes are loaded in each test, so a test can
// also show that the one not selected was left alone.
class QuellonOverUSB : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gen2.ok()) << gen2.error();
    ASSERT_TRUE(gen3.ok()) << gen3.error();
    // The driver of the radar's bridge, as the core finds it at instance creation.
    sys.add_device("1-4", "10c4", "ea61", "0100", "siusbxp", GetParam() == 2 ? "2.3.4.5" : "3.1.0.0");
    ::setenv("SPORTDEVICE_SYSFS_DIR", sys.root().c_str(), 1);
    // Read, changed and set back, so the other shot settings keep their values.
    sim::ShotSettings shots = sim.shot_settings();
    shots.delay = std::chrono::milliseconds(20);
    sim.set_shot_settings(shots);
    // Port 0 lets the system pick a free port; the returned number is the one to connect to.
    sim_port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(sim_port, 0) << sim.last_error();
    // Only the selected library gets a device. Going through the other one would find none.
    used().AddDevice("Radar over USB", sim_port);
    {
      std::lock_guard<std::mutex> lock(comms_errors().lock);
      comms_errors().read.clear();
      comms_errors().blocking.clear();
    }
  }

  void TearDown() override {
    sim.stop();
    ::unsetenv("SPORTDEVICE_SYSFS_DIR");
  }

  Substitute& used() { return GetParam() == 2 ? gen2 : gen3; }
  Substitute& unused() { return GetParam() == 2 ? gen3 : gen2; }

  // googletest builds a new fixture for each test, so both constructors run again and each test
  // begins with freshly reset libraries.
  Substitute gen2{kGeneration2File};
  Substitute gen3{kGeneration3File};
  FakeSysfs sys;
  sim::Simulator sim;
  int sim_port = 0;
};

TEST_P(QuellonOverUSB, ConnectIdentifyArmAndReceiveAShot) {
  HostRecorder recorder(4);
  std::int32_t err = -1;
  const TQuellonHandle h = NewInstance(recorder.tag(), &err);
  ASSERT_NE(h, 0u);
  SetTrigger2Callback(h, &HostRecorder::OnTrigger2);

  std::int32_t n = 0;
  ASSERT_TRUE(GetNumDevices(h, &n, 0));
  ASSERT_EQ(n, 1);
  char* text = nullptr;
  ASSERT_TRUE(GetDeviceProductString(h, &text, 0));
  EXPECT_STREQ(text, "Radar over USB");

  TCommInfo usb{-1, 115200, ID_DSP};  // -1: the first USB device
  ASSERT_TRUE(OpenComms(h, &usb, &err)) << err;
  TKelbryInfo info{};
  ASSERT_TRUE(GetKelbryInfo(h, &info, &err)) << err;
  EXPECT_FLOAT_EQ(info.KbryCodeVersion, 2.17f);
  ASSERT_TRUE(Arm(h, 0, &err)) << err;
  // The shot arrives through the callback after Arm has returned, so the test has to wait for it.
  EXPECT_TRUE(recorder.wait_for([](const HostRecorder& r) { return !r.shots2.empty(); }));
  CloseComms(h);
  DisposeInstance(h);

  // One open and one close in all: DisposeInstance after CloseComms must not close the handle a
  // second time.
  EXPECT_EQ(used().CallCount("SI_Open"), 1);
  EXPECT_EQ(used().CallCount("SI_Close"), 1);
  EXPECT_EQ(unused().CallCount("SI_Open"), 0);
  EXPECT_EQ(unused().CallCount("SI_GetNumDevices"), 0);
}

TEST_P(QuellonOverUSB, LinkErrorsReachTheHost) {
  const TQuellonHandle h = NewInstance(6, nullptr);
  SetCommsReadErrorCallback(h, &OnReadError);
  SetCommsBlockingWriteErrorCallback(h, &OnBlockingWriteError);
  TCommInfo usb{-1, 115200, ID_DSP};
  std::int32_t err = 0;
  ASSERT_TRUE(OpenComms(h, &usb, &err)) << err;

  used().ScriptStatus("SI_Read", usbxp::SI_READ_ERROR, 1);
  // WaitForCalls takes a total, hence the current count plus 5. The single scripted error is used
  // up by the next read, and the further reads show that polling goes on after it.
  ASSERT_TRUE(used().WaitForCalls("SI_Read", used().CallCount("SI_Read") + 5, 5000));
  // Meant for the write that Arm makes; the scripted call sends nothing, so the simulator does not
  // see the command.
  used().ScriptStatus("SI_Write", usbxp::SI_WRITE_ERROR, 1);
  EXPECT_FALSE(Arm(h, 0, &err));
  EXPECT_EQ(err, errTxFail);
  {
    std::lock_guard<std::mutex> lock(comms_errors().lock);
    // Comparing whole lists also checks that each error was reported exactly once.
    EXPECT_EQ(comms_errors().read, std::vector<int>{usbxp::SI_READ_ERROR});
    EXPECT_EQ(comms_errors().blocking, std::vector<int>{usbxp::SI_WRITE_ERROR});
  }
  EXPECT_TRUE(Disarm(h, &err)) << err;  // the link goes on
  DisposeInstance(h);
}

TEST_P(QuellonOverUSB, UnpluggedDeviceIsReportedOnceAndRequestsFailAtOnce) {
  const TQuellonHandle h = NewInstance(6, nullptr);
  SetCommsReadErrorCallback(h, &OnReadError);
  TCommInfo usb{-1, 115200, ID_DSP};
  std::int32_t err = 0;
  ASSERT_TRUE(OpenComms(h, &usb, &err)) << err;
  // Far more calls than the test makes, so the device stays gone until Reset drops the script.
  used().ScriptStatus("SI_Read", usbxp::SI_DEVICE_NOT_FOUND, 1000000);
  const auto lost = [] {
    std::lock_guard<std::mutex> lock(comms_errors().lock);
    return comms_errors().read.size();
  };
  // Each turn waits up to 10 ms for one more read, so 500 turns give the report about 5 seconds to
  // arrive.
  for (int i = 0; i < 500 && lost() == 0; ++i) used().WaitForCalls("SI_Read", used().CallCount("SI_Read") + 1, 10);
  ASSERT_EQ(lost(), 1u);
  // Cleared so that the code checked below must come from Arm.
  err = 0;
  EXPECT_FALSE(Arm(h, 0, &err));
  EXPECT_EQ(err, errTxFail);
  const int reads = used().CallCount("SI_Read");
  // A result of 0 means that 100 ms passed without another read.
  EXPECT_EQ(used().WaitForCalls("SI_Read", reads + 1, 100), 0);  // the reader has stopped polling
  {
    std::lock_guard<std::mutex> lock(comms_errors().lock);
    // Checked again after the failed Arm, which must not have added a second report.
    EXPECT_EQ(comms_errors().read, std::vector<int>{usbxp::SI_DEVICE_NOT_FOUND});
  }
  CloseComms(h);
  // Removes the remaining scripted statuses along with the device, so the device has to be added
  // again; the simulator still listens on the same port.
  used().Reset();
  used().AddDevice("Radar over USB", sim_port);
  ASSERT_TRUE(OpenComms(h, &usb, &err)) << err;  // plugged in again
  EXPECT_TRUE(Disarm(h, &err)) << err;
  DisposeInstance(h);
}

// Runs each test once per generation, with names ending in Generation2 and Generation3.
INSTANTIATE_TEST_SUITE_P(Generations, QuellonOverUSB, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Generation" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace sd::testing
