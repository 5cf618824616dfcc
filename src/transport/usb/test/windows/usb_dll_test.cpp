// Quellon.dll's USB link under Wine, through substitute vendor libraries
// beside the program: a complete one whose device is the native simulator
// (identify, arm, shot), and one without SI_SetLineControl, which the
// transport must refuse to bind.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "quellon.h"
#include "quellon/test/windows/sim_link.h"

namespace {

sd::wine_test::Signal shot_arrived;

void SPORTDEVICE_CALL on_shot(const TFlightResults2*, int32_t) { shot_arrived.set(); }

const TCommInfo kUsbDevice0{-1, 115200, ID_DSP};

TEST(UsbDllComplete, ListsOpensIdentifiesArmsAndReceivesAShot) {
  ASSERT_NE(sd::wine_test::tcp_sim().port, 0) << "no TCP simulator (run through with-radarsim --tcp)";
  std::int32_t err = errZero;
  const TQuellonHandle radar = NewInstance(3, &err);
  ASSERT_NE(radar, 0u);
  std::int32_t count = -1;
  ASSERT_TRUE(GetNumDevices(radar, &count, 0));  // flags 0 and up: the USB list
  ASSERT_EQ(count, 1);
  char* text = nullptr;
  ASSERT_TRUE(GetDeviceProductString(radar, &text, 0));
  EXPECT_STREQ(text, "Radar on loopback");

  ASSERT_TRUE(OpenComms(radar, &kUsbDevice0, &err)) << ErrorText(err);
  TKelbryInfo info{};
  ASSERT_TRUE(GetKelbryInfo(radar, &info, &err)) << ErrorText(err);
  shot_arrived.reset();
  SetTrigger2Callback(radar, on_shot);
  ASSERT_TRUE(Arm(radar, 0, &err)) << ErrorText(err);
  EXPECT_TRUE(shot_arrived.wait(10000)) << "no shot within the deadline";
  SetTrigger2Callback(radar, nullptr);
  CloseComms(radar);
  DisposeInstance(radar);
}

TEST(UsbDllIncomplete, IsNotBoundAndTheUsbLinkCannotOpen) {
  std::int32_t err = errZero;
  const TQuellonHandle radar = NewInstance(4, &err);
  ASSERT_NE(radar, 0u);  // a missing entry point does not stop the instance
  std::int32_t count = 7;
  EXPECT_FALSE(GetNumDevices(radar, &count, 0));
  EXPECT_FALSE(OpenComms(radar, &kUsbDevice0, &err));
  EXPECT_EQ(err, errPortNotOpened);
  DisposeInstance(radar);
}

}  // namespace
