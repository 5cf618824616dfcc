// Runs with a library search path that holds only a generation-3 substitute
// lacking SI_SetLineControl (and no generation-2 library at all).
#include <gtest/gtest.h>

#include "quellon.h"
#include "transport/usb/usbxp_sport_device.h"

namespace sd {
namespace {

template <typename Transport>
void ExpectUnbound() {
  Transport device(1);
  EXPECT_FALSE(device.DLLLoaded());
  EXPECT_FALSE(device.LoadDLL());
  std::int32_t n = -1;
  EXPECT_FALSE(device.GetNumDevices(n, 0));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(device.Open(0, 115200, 0));
  EXPECT_FALSE(device.IsOpen());
}

TEST(UnboundUSB, MissingEntryPointLeavesTheTransportUnbound) { ExpectUnbound<TUSBXp3SportDevice>(); }

TEST(UnboundUSB, MissingLibraryLeavesTheTransportUnbound) { ExpectUnbound<TUSBXp2SportDevice>(); }

TEST(UnboundUSB, InstancesStillWorkWithoutUSB) {
  std::int32_t err = -1;
  const TQuellonHandle h = NewInstance(5, &err);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(err, errZero);
  std::int32_t n = -1;
  EXPECT_FALSE(GetNumDevices(h, &n, 0));
  TCommInfo usb{-1, 115200, ID_DSP};
  EXPECT_FALSE(OpenComms(h, &usb, &err));
  EXPECT_EQ(err, errPortNotOpened);
  DisposeInstance(h);
}

}  // namespace
}  // namespace sd
