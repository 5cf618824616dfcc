// The exported interface's contract without a device: error texts, RetErr
// rules, invalid handles and null pointers.
#include <gtest/gtest.h>

#include <string>

#include "quellon.h"

namespace {

// Any integer gets a text: code 13 and values outside the table on either side share "Undefined
// error.", with INT32_MIN checking the lower bound.
TEST(ErrorTexts, EveryCodeHasItsText) {
  const struct {
    std::int32_t code;
    const char* text;
  } cases[] = {
      {0, "Default error."},
      {1, "Comms busy, eg waiting for ack."},
      {2, "Comms message transmit failure."},
      {3, "Comms message not acknowledged."},
      {4, "Parameter(s) mismatch."},
      {5, "Comms port not supported."},
      {6, "Comms port could not be opened."},
      {7, "Command aborted."},
      {8, "Rx data size incorrect."},
      {9, "Incorrect dynamic parameter ID."},
      {10, "Dynamic parameter type unknown."},
      {11, "Failed to load \"SiUSBXp.dll\"."},
      {12, "Device ID error."},
      {13, "Undefined error."},
      {-1, "Undefined error."},
      {1000, "Undefined error."},
      {INT32_MIN, "Undefined error."},
  };
  for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.code), c.text) << c.code;
}

TEST(Instances, NewInstanceClearsRetErrAndHandlesAreDistinct) {
  std::int32_t err = 55;
  // Creation is the exception to the rule that success leaves RetErr alone: 55 must become
  // errZero. A null RetErr is accepted too.
  const TQuellonHandle a = NewInstance(1, &err);
  EXPECT_EQ(err, errZero);
  const TQuellonHandle b = NewInstance(2, nullptr);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  DisposeInstance(a);
  // Created after a was disposed, so a recycled handle would show here. A host that kept the old
  // handle must not reach the new instance through it.
  const TQuellonHandle c = NewInstance(3, nullptr);
  EXPECT_NE(c, a);  // not reused
  DisposeInstance(b);
  DisposeInstance(c);
  DisposeInstance(0);
  DisposeInstance(a);  // twice: ignored
}

TEST(Instances, InvalidHandles) {
  const TQuellonHandle gone = NewInstance(1, nullptr);
  DisposeInstance(gone);
  // Three ways to be invalid: zero, disposed, and never issued.
  for (TQuellonHandle h : {TQuellonHandle{0}, gone, TQuellonHandle{0xFFFFFFF0u}}) {
    std::int32_t err = 0;
    EXPECT_FALSE(Arm(h, 0, &err));
    EXPECT_EQ(err, errPortNotOpened);
    err = 0;
    TFlightResults shot{};
    EXPECT_FALSE(GetLastShot(h, &shot, &err));
    EXPECT_EQ(err, errPortNotOpened);
    EXPECT_FALSE(Disarm(h, nullptr));  // null RetErr is not written
    char* text = nullptr;
    EXPECT_FALSE(GetRadarVersion(h, &text));
    EXPECT_EQ(text, nullptr);
    // A value no count can have, to show that the output is left untouched on failure.
    std::int32_t n = -5;
    EXPECT_FALSE(GetNumDevices(h, &n, 0));
    EXPECT_EQ(n, -5);
    // These calls return no status to check; they only have to come back without crashing on an
    // invalid handle.
    CloseComms(h);
    SetTargetID(h, 0x40);
    SetTriggerCallback(h, nullptr);
    NotifyUSBDevicesChanged(h);
  }
}

TEST(Instances, NullRequiredPointersFailWithErrZero) {
  // No link is ever opened here, yet the calls report errZero, not errPortNotOpened: the pointer
  // check comes before the link check. The preset 9 shows that errZero was really written.
  const TQuellonHandle h = NewInstance(1, nullptr);
  std::int32_t err = 9;
  EXPECT_FALSE(OpenComms(h, nullptr, &err));
  EXPECT_EQ(err, errZero);
  err = 9;
  EXPECT_FALSE(OpenTCPComms(h, ID_DSP, nullptr, 1, &err));
  EXPECT_EQ(err, errZero);
  err = 9;
  EXPECT_FALSE(GetKelbryInfo(h, nullptr, &err));
  EXPECT_EQ(err, errZero);
  err = 9;
  EXPECT_FALSE(GetRadarState(h, nullptr, &err));
  EXPECT_EQ(err, errZero);
  EXPECT_FALSE(GetLastShot(h, nullptr, nullptr));
  EXPECT_FALSE(GetNumDevices(h, nullptr, 0));
  EXPECT_FALSE(GetDeviceProductString(h, nullptr, 0));
  EXPECT_FALSE(GetRadarVersion(h, nullptr));
  DisposeInstance(h);
}

TEST(Instances, SuccessLeavesRetErrAndClosedLinksFailWithPortNotOpened) {
  const TQuellonHandle h = NewInstance(1, nullptr);
  std::int32_t err = 42;
  TFlightResults shot{};
  // Reads the instance's own record, so it succeeds without a link, and 42 must survive.
  EXPECT_TRUE(GetLastShot(h, &shot, &err));
  EXPECT_EQ(err, 42);
  char* version = nullptr;
  ASSERT_TRUE(GetRadarVersion(h, &version));
  EXPECT_STREQ(version, "");

  TKelbryInfo info{};
  EXPECT_FALSE(GetKelbryInfo(h, &info, &err));
  EXPECT_EQ(err, errPortNotOpened);
  EXPECT_FLOAT_EQ(info.DllVersion, 1.51f);  // set before anything is tried

  const struct {
    std::int32_t device;
  } opens[] = {{0}, {-1}, {-5}};  // none; the USB devices cannot open yet
  for (const auto& o : opens) {
    TCommInfo comm{o.device, 115200, ID_DSP};
    err = 0;
    EXPECT_FALSE(OpenComms(h, &comm, &err)) << o.device;
    EXPECT_EQ(err, errPortNotOpened);
    // A failed open must leave the instance closed, so the next command reports the port error
    // again and does not use a half-open link.
    EXPECT_FALSE(Arm(h, 0, &err));
    EXPECT_EQ(err, errPortNotOpened);
  }
  err = 0;
  // The address text is not null, so it passes the pointer check and fails as an open, with the
  // port error in place of errZero.
  EXPECT_FALSE(OpenTCPComms(h, ID_DSP, "not an address", 1, &err));
  EXPECT_EQ(err, errPortNotOpened);
  EXPECT_FALSE(SetCommsBaudRate(h, 9600, &err));
  char* text = reinterpret_cast<char*>(1);
  EXPECT_FALSE(GetDeviceProductString(h, &text, 0));  // nothing enumerated
  std::int32_t n = 0;
  EXPECT_FALSE(GetNumDevices(h, &n, 0));               // no USB library
  DisposeInstance(h);
}

}  // namespace
