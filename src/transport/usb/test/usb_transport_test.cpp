// The USB transport of both library generations over the substitute
// libraries, with the device simulator behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "sim/simulator.h"
#include "transport/test/transport_fixture.h"
#include "transport/usb/test/substitute.h"
#include "transport/usb/usbxp_sport_device.h"

namespace sd::testing {
namespace {

using namespace usbxp;

// The parameter is the library generation, 2 or 3, and each test runs once for each. Bytes travel
// from the transport through the substitute library to the simulator's TCP port, and back the same
// way to the recorder's callbacks.
class USBTransport : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.ok()) << lib.error();
    ASSERT_EQ(lib.Generation(), GetParam());
    sim::ShotSettings shots = sim.shot_settings();
    // With shots after arming switched off, an arm message is a plain request and acknowledgement,
    // which RoundTrip can repeat at will.
    shots.shoot_after_arm = false;
    sim.set_shot_settings(shots);
    // Port 0 lets the system pick a free port, so parallel runs don't collide. The substitute's
    // device needs the number returned here, so the simulator starts first.
    port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0) << sim.last_error();
    lib.AddDevice("Radar USB", port);
    if (GetParam() == 2) {
      device = std::make_unique<TUSBXp2SportDevice>(recorder.tag());
    } else {
      device = std::make_unique<TUSBXp3SportDevice>(recorder.tag());
    }
    recorder.attach(*device);
    ASSERT_TRUE(device->DLLLoaded());
  }

  void TearDown() override {
    // The transport goes before the simulator stops, so it does not outlive the far end of its
    // link.
    device.reset();
    sim.stop();
  }

  // Sends MSG_ARM blocking and waits for the device's MSG_ACKED.
  bool RoundTrip() {
    // Counting the earlier acknowledgements first makes the wait demand a new one: with 2 on
    // record, only a third ends it.
    const std::size_t before = Received(MSG_ACKED);
    const TRadarMessage arm = make_message(ID_DSP, MSG_ARM, {0});
    if (!device->SendMessageBlocking(&arm)) return false;
    return recorder.wait([&] {
      // The mask drops the top bit, so a type matches whether or not that bit is set. The
      // predicate counts by itself because Received() would lock recorder.lock again.
      return std::count_if(recorder.received.begin(), recorder.received.end(),
                           [](const TRadarMessage& m) { return (m.MsgType & 0x7F) == MSG_ACKED; }) >
             static_cast<long>(before);
    });
  }

  std::size_t Received(std::uint8_t type) {
    std::lock_guard<std::mutex> lock(recorder.lock);
    return static_cast<std::size_t>(std::count_if(recorder.received.begin(), recorder.received.end(),
                                                  [&](const TRadarMessage& m) { return (m.MsgType & 0x7F) == type; }));
  }

  std::vector<int> ReadErrors() {
    std::lock_guard<std::mutex> lock(recorder.lock);
    return recorder.read_errors;
  }

  // Waits until the reader has called SI_Read `calls` more times.
  bool ReadsPass(int calls) { return lib.WaitForCalls("SI_Read", lib.CallCount("SI_Read") + calls, 5000) != 0; }

  // The call log shows how the handle was passed: generation 2 gets its address, generation 3 its
  // value.
  const char* Close() const { return GetParam() == 2 ? "SI_Close(&h)" : "SI_Close(h)"; }

  // Members are destroyed in reverse order, so the library and the recorder outlive the device
  // that uses them.
  Substitute lib{GetParam() == 2 ? kGeneration2File : kGeneration3File};
  sim::Simulator sim;
  int port = 0;
  Recorder recorder;
  std::unique_ptr<TUSBXpSportDevice> device;
};

TEST_P(USBTransport, OpenSetsUpTheDeviceCarriesFramesAndCloses) {
  ASSERT_TRUE(device->Open(0, 115200, 0));
  EXPECT_TRUE(device->IsOpen());
  ASSERT_TRUE(RoundTrip());
  const TRadarMessage arm = make_message(ID_DSP, MSG_ARM, {0});
  ASSERT_TRUE(device->SendMessage(&arm));  // queued through the writer thread
  // One entry is expected although two frames went out: the blocking send in RoundTrip is not
  // recorded in sent, only the queued one.
  ASSERT_TRUE(recorder.wait([&] { return recorder.sent.size() == 1; }));
  device->Close();
  EXPECT_FALSE(device->IsOpen());
  // The order is exact: open, baud rate, line control, flow control, timeouts, close. Reads and
  // writes took place too but do not appear in this log.
  EXPECT_EQ(lib.CallLog(),
            "SI_Open(0)\nSI_SetBaudRate(h, 115200)\nSI_SetLineControl(h, 0x0800)\n"
            "SI_SetFlowControl(h, 0, 1, 0, 0, 0, 0)\nSI_SetTimeouts(0, 0)\n" +
                std::string(Close()) + "\n");
  EXPECT_EQ(lib.CallCount("SI_Close"), 1);
  EXPECT_TRUE(ReadErrors().empty());  // idle reads time out (13) and are not reported
  // A second Close finds nothing open and must not reach the library again, so the count stays at
  // 1.
  device->Close();
  EXPECT_EQ(lib.CallCount("SI_Close"), 1);
}

TEST_P(USBTransport, RejectedIndexOrZeroHandleIsAFailedOpen) {
  EXPECT_FALSE(device->Open(1, 115200, 0));  // one device only
  EXPECT_FALSE(device->IsOpen());
  lib.ScriptOpenHandle(0);  // status 0, handle 0
  EXPECT_FALSE(device->Open(0, 115200, 0));
  EXPECT_FALSE(device->IsOpen());
  // Without a usable handle there is nothing to set up and nothing to close.
  EXPECT_EQ(lib.CallCount("SI_SetBaudRate"), 0);
  EXPECT_EQ(lib.CallCount("SI_Close"), 0);
}

TEST_P(USBTransport, ARefusedSettingClosesTheHandleOnce) {
  const struct {
    const char* entry;
    std::int32_t status;
    // A refusal ends the setup at once. If line control is refused, baud rate and line control
    // were called once each and flow control not at all, which makes 2.
    int settings_called;  // of baud rate, line control and flow control, in this order
  } cases[] = {{"SI_SetBaudRate", SI_INVALID_BAUDRATE, 1},
               {"SI_SetLineControl", SI_INVALID_PARAMETER, 2},
               {"SI_SetFlowControl", SI_DEVICE_IO_FAILED, 3}};
  for (const auto& c : cases) {
    // Reset restarts the call counts, so each case can expect exactly one close. The device has to
    // be added again afterwards.
    lib.Reset();
    lib.AddDevice("Radar USB", port);
    lib.ScriptStatus(c.entry, c.status, 1);
    EXPECT_FALSE(device->Open(0, 9600, 0)) << c.entry;
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(lib.CallCount("SI_SetBaudRate") + lib.CallCount("SI_SetLineControl") +
                  lib.CallCount("SI_SetFlowControl"),
              c.settings_called)
        << c.entry;
    EXPECT_EQ(lib.CallCount("SI_Close"), 1) << c.entry;
    EXPECT_NE(lib.CallLog().find(Close()), std::string::npos) << c.entry;
  }
}

TEST_P(USBTransport, BlockingSendStatuses) {
  const TRadarMessage arm = make_message(ID_DSP, MSG_ARM, {0});
  EXPECT_FALSE(device->SendMessageBlocking(&arm));  // closed
  ASSERT_TRUE(device->Open(0, 115200, 0));
  const struct {
    std::int32_t status;
    // The expected numbers equal the status codes themselves. A timeout or an I/O failure makes
    // the send return false without a callback.
    int callback;  // -1: none
  } cases[] = {{SI_WRITE_TIMED_OUT, -1}, {SI_DEVICE_IO_FAILED, -1}, {SI_WRITE_ERROR, 4},
               {SI_INVALID_HANDLE, 1},   {SI_INVALID_PARAMETER, 6}, {SI_INVALID_REQUEST_LENGTH, 7}};
  // The 0 comes from the send on the closed device above. With the cases and the short write
  // added, the full list is 0, 4, 1, 6, 7, 4.
  std::vector<int> expected = {0};
  // All cases share one open device, so a failed write, even one with an invalid handle status,
  // must leave the link usable for the next send.
  for (const auto& c : cases) {
    lib.ScriptStatus("SI_Write", c.status, 1);
    EXPECT_FALSE(device->SendMessageBlocking(&arm)) << c.status;
    if (c.callback >= 0) expected.push_back(c.callback);
  }
  lib.ScriptShortWrite(3, 1);  // the library took part of the frame: a write error
  EXPECT_FALSE(device->SendMessageBlocking(&arm));
  expected.push_back(SI_WRITE_ERROR);
  {
    // The inner block frees the lock before RoundTrip, which takes the same non-recursive mutex
    // through Received().
    std::lock_guard<std::mutex> lock(recorder.lock);
    EXPECT_EQ(recorder.blocking_errors, expected);
  }
  EXPECT_TRUE(RoundTrip());  // the link goes on
}

TEST_P(USBTransport, QueuedWriteFailureReportsTheStatus) {
  ASSERT_TRUE(device->Open(0, 115200, 0));
  lib.ScriptStatus("SI_Write", SI_WRITE_ERROR, 1);
  const TRadarMessage arm = make_message(ID_DSP, MSG_ARM, {0});
  // Success here means only that the message was queued. The write fails later, and its status
  // arrives through write_errors.
  ASSERT_TRUE(device->SendMessage(&arm));
  ASSERT_TRUE(recorder.wait([&] { return !recorder.write_errors.empty(); }));
  std::lock_guard<std::mutex> lock(recorder.lock);
  EXPECT_EQ(recorder.write_errors, std::vector<int>{SI_WRITE_ERROR});
  EXPECT_TRUE(recorder.sent.empty());
}

TEST_P(USBTransport, ReadTimeoutIsNotReportedOtherReadStatusesAre) {
  ASSERT_TRUE(device->Open(0, 115200, 0));
  // Statuses scripted for one entry point are used up in order: five reads time out silently and
  // the sixth fails. The queue check fails on its first scripted call, so its error is reported
  // before the read error.
  lib.ScriptStatus("SI_Read", SI_READ_TIMED_OUT, 5);
  lib.ScriptStatus("SI_Read", SI_READ_ERROR, 1);
  lib.ScriptStatus("SI_CheckRXQueue", SI_DEVICE_IO_FAILED, 1);
  // Twenty more reads are well past the six scripted ones, so any extra report would have shown up
  // by then.
  ASSERT_TRUE(ReadsPass(20));
  EXPECT_EQ(ReadErrors(), (std::vector<int>{SI_DEVICE_IO_FAILED, SI_READ_ERROR}));  // queue check first
  EXPECT_TRUE(RoundTrip());
}

// The library reports the device gone: the status is reported once, the
// library is not polled again, and every send fails at once until closed.
TEST_P(USBTransport, DeviceGoneIsReportedOnceThenTheLibraryIsLeftAlone) {
  const struct {
    const char* entry;
    std::int32_t status;
  } cases[] = {{"SI_Read", SI_DEVICE_NOT_FOUND},
               {"SI_CheckRXQueue", SI_DEVICE_NOT_FOUND},
               {"SI_Read", SI_INVALID_HANDLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.status));
    ASSERT_TRUE(device->Open(0, 115200, 0));
    ASSERT_TRUE(RoundTrip());
    // The count is high enough that the status never runs out, so a reader that went on polling
    // would report it again and again.
    lib.ScriptStatus(c.entry, c.status, 1000000);
    ASSERT_TRUE(recorder.wait([&] { return !recorder.read_errors.empty(); }));
    const int reads = lib.CallCount("SI_Read");
    const int checks = lib.CallCount("SI_CheckRXQueue");
    // A result of 0 means the 100 ms passed without another read.
    EXPECT_EQ(lib.WaitForCalls("SI_Read", reads + 1, 100), 0);
    EXPECT_EQ(lib.CallCount("SI_CheckRXQueue"), checks);
    EXPECT_EQ(ReadErrors(), std::vector<int>{c.status});
    const TRadarMessage m = make_message(ID_DSP, MSG_ARM, {0});
    // An unchanged write count shows that both sends were turned down before they reached the
    // library.
    const int writes = lib.CallCount("SI_Write");
    EXPECT_FALSE(device->SendMessageBlocking(&m));
    EXPECT_FALSE(device->SendMessage(&m));
    EXPECT_EQ(lib.CallCount("SI_Write"), writes);
    // Losing the device does not close the transport. It counts as open until Close is called, and
    // only then can the next case open it again.
    EXPECT_TRUE(device->IsOpen());
    device->Close();
    EXPECT_FALSE(device->IsOpen());
    lib.Reset();
    lib.AddDevice("Radar USB", port);
    std::lock_guard<std::mutex> lock(recorder.lock);
    // These refused sends run no error callback, unlike a blocking send on a closed device, which
    // reports 0.
    EXPECT_TRUE(recorder.blocking_errors.empty());
    EXPECT_TRUE(recorder.write_errors.empty());
    // The recorder is shared by all cases, and the wait above would end at once on an old entry.
    recorder.read_errors.clear();
  }
}

TEST_P(USBTransport, OverrunFlushesReportsZeroThenTheFlushStatus) {
  const struct {
    std::int32_t flush_status;
    std::vector<int> reported;
  } cases[] = {{SI_SUCCESS, {0}}, {SI_RESET_ERROR, {0, SI_RESET_ERROR}}};
  for (const auto& c : cases) {
    lib.Reset();
    lib.AddDevice("Radar USB", port);
    ASSERT_TRUE(device->Open(0, 115200, 0));
    {
      std::lock_guard<std::mutex> lock(recorder.lock);
      recorder.read_errors.clear();
    }
    // The reader is already running, so the flush status must be in place before the overrun that
    // triggers the flush. In the other order the flush could come first and return an unscripted
    // status.
    lib.ScriptStatus("SI_FlushBuffers", c.flush_status, 1);
    lib.ScriptQueueStatus(SI_RX_OVERRUN, 1);
    ASSERT_TRUE(ReadsPass(20));
    // The 0 stands for the overrun itself. A failed flush adds its own status as a second report,
    // and a successful one adds nothing.
    EXPECT_EQ(ReadErrors(), c.reported);
    EXPECT_NE(lib.CallLog().find("SI_FlushBuffers(h, 0, 1)"), std::string::npos);
    EXPECT_EQ(lib.CallCount("SI_FlushBuffers"), 1);
    EXPECT_TRUE(RoundTrip());  // reading goes on
    device->Close();
  }
}

TEST_P(USBTransport, SetBaudNeedsAnOpenDeviceAndTheLibrarysYes) {
  EXPECT_FALSE(device->SetBaud(57600));
  ASSERT_TRUE(device->Open(0, 115200, 0));
  EXPECT_TRUE(device->SetBaud(57600));
  lib.ScriptStatus("SI_SetBaudRate", SI_INVALID_BAUDRATE, 1);
  EXPECT_FALSE(device->SetBaud(12345));
  // In this order (the reader's start may set the timeouts in between).
  const std::string log = lib.CallLog();
  const std::size_t first = log.find("SI_SetBaudRate(h, 57600)");
  ASSERT_NE(first, std::string::npos);
  // Searching from the position of the first call proves the order. The refused rate still reached
  // the library, so the refusal came from there.
  EXPECT_NE(log.find("SI_SetBaudRate(h, 12345)", first), std::string::npos);
  EXPECT_TRUE(RoundTrip());
}

TEST_P(USBTransport, EnumerationKeepsTheLibrarysTexts) {
  lib.AddDevice("Second radar", port);
  lib.AddDevice(std::string(600, 'x').c_str(), port);
  // The -1 shows that a failed enumeration really writes 0 to the count.
  std::int32_t n = -1;
  char* text = nullptr;
  lib.ScriptStatus("SI_GetNumDevices", SI_DEVICE_IO_FAILED, 1);
  EXPECT_FALSE(device->GetNumDevices(n, 0));
  EXPECT_EQ(n, 0);
  // The texts come from the list that GetNumDevices builds, so after a failed enumeration even
  // index 0 has none.
  EXPECT_FALSE(device->GetDeviceProductString(text, 0));
  EXPECT_EQ(text, nullptr);

  ASSERT_TRUE(device->GetNumDevices(n, 7));  // the selector goes through unchanged
  ASSERT_EQ(n, 3);
  ASSERT_TRUE(device->GetDeviceProductString(text, 0));
  EXPECT_STREQ(text, "Radar USB");
  ASSERT_TRUE(device->GetDeviceProductString(text, 2));
  // The buffer is 514 bytes, and 514 - 2 leaves 512 of the 600 characters.
  EXPECT_EQ(std::string(text), std::string(512, 'x'));  // the buffer's last two bytes are forced to 0
  EXPECT_NE(lib.CallLog().find("SI_GetProductString(0, 7)"), std::string::npos);

  // Product strings are read during the enumeration, one call per device. The first scripted entry
  // lets device 0 through, the second fails device 1, and device 2 is read normally. The
  // unreadable device keeps its place with an empty text, so the later indexes do not shift.
  lib.ScriptStatus("SI_GetProductString", kSubstitutePassThrough, 1);
  lib.ScriptStatus("SI_GetProductString", SI_READ_ERROR, 1);  // entry 1 cannot be read
  ASSERT_TRUE(device->GetNumDevices(n, 0));
  ASSERT_EQ(n, 3);
  ASSERT_TRUE(device->GetDeviceProductString(text, 1));
  EXPECT_STREQ(text, "");
  // Index 3 is one past the last of three devices, so the call fails and sets the pointer to null.
  EXPECT_FALSE(device->GetDeviceProductString(text, 3));
  EXPECT_EQ(text, nullptr);

  lib.SetReportedDeviceCount(100000);  // capped; entries beyond the real devices are empty
  ASSERT_TRUE(device->GetNumDevices(n, 0));
  EXPECT_EQ(n, 256);
}

INSTANTIATE_TEST_SUITE_P(Generations, USBTransport, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The test names end in Generation2 and Generation3, which makes it
                           // easy to filter for one library.
                           return "Generation" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace sd::testing
