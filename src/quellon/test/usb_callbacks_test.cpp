// CloseComms from the link error callbacks of a USB link (the substitute
// vendor library forwarding to the simulator): from the read-error callback
// on the reader thread, and from the blocking-write error callback, which
// runs on the thread whose send failed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "quellon.h"
#include "sim/simulator.h"
#include "transport/usb/test/substitute.h"
#include "transport/usb/usbxp_api.h"

namespace sd::testing {
namespace {

std::atomic<TQuellonHandle> gHandle{0};
std::atomic<int> gErrors{0};

void SPORTDEVICE_CALL CloseOnError(std::int32_t, std::int32_t) {
  ++gErrors;
  CloseComms(gHandle);
}

class UsbCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    // No installed driver is found: the generation-3 library is used.
    ::setenv("SPORTDEVICE_SYSFS_DIR", "/nonexistent-sportdevice-sysfs", 1);
    ASSERT_TRUE(usb.ok()) << usb.error();
    const int port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0) << sim.last_error();
    usb.AddDevice("Radar over USB", port);
    handle = NewInstance(9, nullptr);
    ASSERT_NE(handle, 0u);
    gHandle = handle;
    gErrors = 0;
    TCommInfo info{-1, 115200, ID_DSP};
    std::int32_t err = 0;
    ASSERT_TRUE(OpenComms(handle, &info, &err)) << err;
  }
  void TearDown() override {
    DisposeInstance(handle);
    sim.stop();
    ::unsetenv("SPORTDEVICE_SYSFS_DIR");
  }

  Substitute usb{kGeneration3File};
  sim::Simulator sim;
  TQuellonHandle handle = 0;
};

TEST_F(UsbCallbacks, CloseCommsFromTheReadErrorCallbackClosesTheLink) {
  SetCommsReadErrorCallback(handle, &CloseOnError);
  usb.ScriptStatus("SI_Read", usbxp::SI_READ_ERROR, 1);
  ASSERT_EQ(usb.WaitForCalls("SI_Close", 1, 5000), 1) << usb.CallLog();
  EXPECT_EQ(gErrors.load(), 1);
  std::int32_t err = 0;
  EXPECT_FALSE(Arm(handle, 0, &err));
  EXPECT_EQ(err, errPortNotOpened);
}

TEST_F(UsbCallbacks, CloseCommsFromTheBlockingWriteErrorCallbackClosesAfterTheSend) {
  SetCommsBlockingWriteErrorCallback(handle, &CloseOnError);
  usb.ScriptStatus("SI_Write", usbxp::SI_WRITE_ERROR, 1);
  std::packaged_task<std::int32_t()> arm([h = handle] {
    std::int32_t err = 0;
    return Arm(h, 0, &err) ? -1 : err;
  });
  std::future<std::int32_t> done = arm.get_future();
  std::thread host(std::move(arm));
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "Arm never returned";
    std::fprintf(stderr, "Arm never returned\n");
    std::_Exit(1);
  }
  host.join();
  EXPECT_EQ(done.get(), errTxFail);
  EXPECT_EQ(gErrors.load(), 1);
  EXPECT_EQ(usb.CallCount("SI_Close"), 1);
  std::int32_t err = 0;
  EXPECT_FALSE(Arm(handle, 0, &err));
  EXPECT_EQ(err, errPortNotOpened);
}

}  // namespace
}  // namespace sd::testing
