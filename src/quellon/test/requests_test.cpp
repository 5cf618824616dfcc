// Requests through the exports against the simulator over loopback TCP: the
// command pattern's errors and time limits, and answers that come late,
// twice, from the wrong address or followed by other messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "sim_fixture.h"

namespace sd::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Whole milliseconds, fraction dropped, on the steady clock, so a change of the system time cannot
// upset the limits checked below.
long ms_since(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

// Gives the suite its name. GoogleTest builds a new fixture for each test, so responders, faults
// and the connection never carry over from one test to the next.
class Requests : public SimConnection {};

TEST_F(Requests, IdentificationAndVersionText) {
  TKelbryInfo info{};
  std::int32_t err = 77;
  ASSERT_TRUE(GetKelbryInfo(handle, &info, &err)) << err;
  EXPECT_EQ(err, 77);  // untouched on success
  EXPECT_FLOAT_EQ(info.DllVersion, 1.51f);
  EXPECT_FLOAT_EQ(info.KbryCodeVersion, 2.17f);
  char* version = nullptr;
  ASSERT_TRUE(GetRadarVersion(handle, &version));
  EXPECT_STREQ(version, "2.17");
}

TEST_F(Requests, NoAnswerFailsWithNoAckAfterItsLimitAndTheNextIsAccepted) {
  // An Outcome without replies keeps the simulator silent: the request arrives, but nothing goes
  // back.
  sim.set_responder(MSG_RADAR_STATE, [](sim::DeviceState&, const TRadarMessage&) { return sim::Outcome{}; });
  TRadarState state{};
  std::int32_t err = 0;
  const auto start = Clock::now();
  EXPECT_FALSE(GetRadarState(handle, &state, &err));
  EXPECT_EQ(err, errNoAck);
  EXPECT_GE(ms_since(start), 240);  // FAST_RESPONSE_TIME_MS, loosely
  EXPECT_LT(ms_since(start), 3000);

  // A request of another type still gets its normal answer. Finishing within 1000 ms shows that
  // the failed request left nothing pending that would block or delay this one.
  const auto next = Clock::now();
  TKelbryInfo info{};
  EXPECT_TRUE(GetKelbryInfo(handle, &info, &err));
  EXPECT_LT(ms_since(next), 1000);
}

TEST_F(Requests, SecondConcurrentRequestIsBusy) {
  sim.set_responder(MSG_DSP_INFO, [](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::handle_request(s, r);
    // Keeps the normal answer and only postpones it, so the first request stays open for 400 ms
    // while the second is tried.
    for (sim::Reply& reply : o.replies) reply.delay = milliseconds(400);
    return o;
  });
  std::int32_t first_err = 0;
  bool first_ok = false;
  std::thread first([&] {
    TKelbryInfo info{};
    first_ok = GetKelbryInfo(handle, &info, &first_err) != 0;
  });
  // Without this wait the main thread could get its request in first, and the wrong call would be
  // refused.
  ASSERT_TRUE(sim.wait_for([&] { return !received(sim, MSG_DSP_INFO).empty(); }, milliseconds(3000)));
  TRadarState state{};
  std::int32_t err = 0;
  const auto start = Clock::now();
  EXPECT_FALSE(GetRadarState(handle, &state, &err));
  EXPECT_EQ(err, errCommsBusy);
  // Well below the 400 ms delay: the refusal comes at once instead of waiting for the running
  // request to end.
  EXPECT_LT(ms_since(start), 200);
  // The join must come before first_ok and first_err are read, since the thread writes both
  // without a lock.
  first.join();
  EXPECT_TRUE(first_ok) << first_err;
  EXPECT_TRUE(received(sim, MSG_RADAR_STATE).empty());  // the busy request sent nothing
}

TEST_F(Requests, WithoutOpenLinkNothingIsSent) {
  CloseComms(handle);
  std::int32_t err = 0;
  EXPECT_FALSE(Arm(handle, 0, &err));
  EXPECT_EQ(err, errPortNotOpened);
  EXPECT_TRUE(received(sim, MSG_ARM).empty());
}

TEST_F(Requests, AnswerFollowedAtOnceByAnotherMessage) {
  SetTextCallback(handle, &HostRecorder::OnText);
  SetMessageCallback(handle, &HostRecorder::OnMessage);
  sim.set_responder(MSG_RADAR_STATE, [](sim::DeviceState&, const TRadarMessage& r) {
    // Two answers that differ in their single byte, 1 and then 0, so state.Armed tells which one
    // completed the request.
    sim::Outcome o = answer(r, MSG_RADAR_STATE, {1});
    o.replies.push_back(answer(r, MSG_RADAR_STATE, {0}).replies[0]);  // a second, different state
    TRadarMessage text = sim::answer_to(r, MSG_TEXT);
    // Five letters and the terminating zero.
    text.Size = 6;
    std::memcpy(text.Data, "hello", 6);
    o.replies.emplace_back(text);
    return o;
  });
  TRadarState state{};
  std::int32_t err = 0;
  ASSERT_TRUE(GetRadarState(handle, &state, &err)) << err;
  EXPECT_EQ(state.Armed, 1);  // the first answer, never replaced by the second
  // The text is the last of the three replies, so waiting for it gives the second state its chance
  // to arrive before the messages are checked.
  ASSERT_TRUE(recorder.wait_for([](const HostRecorder& r) { return !r.texts.empty(); }));
  std::lock_guard<std::mutex> lock(recorder.mutex);
  EXPECT_EQ(recorder.texts[0], "hello");
  EXPECT_TRUE(recorder.messages.empty());  // answers never reach the message callback
}

TEST_F(Requests, RadarStateFromAnotherAddressDoesNotComplete) {
  SetMessageCallback(handle, &HostRecorder::OnMessage);
  sim::FaultConfig faults;
  faults.wrong_sender = 1;
  faults.answer_fault_types = {MSG_RADAR_STATE};
  sim.set_faults(faults);
  TRadarState state{};
  std::int32_t err = 0;
  EXPECT_FALSE(GetRadarState(handle, &state, &err));
  EXPECT_EQ(err, errNoAck);
  // Shows that the answer did leave the simulator, so errNoAck comes from its being ignored and
  // not from silence.
  ASSERT_EQ(sim.count(sim::LoggedFrame::Direction::Sent, MSG_RADAR_STATE), 1);
  std::lock_guard<std::mutex> lock(recorder.mutex);
  EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(Requests, LateAnswerDoesNotCompleteTheNextRequest) {
  // 450 ms lies beyond the limit of this request, so the call has already failed when its answer
  // is sent.
  sim.set_responder(MSG_RADAR_STATE,
                    [](sim::DeviceState&, const TRadarMessage& r) { return answer(r, MSG_RADAR_STATE, {1}, milliseconds(450)); });
  TRadarState state{};
  std::int32_t err = 0;
  EXPECT_FALSE(GetRadarState(handle, &state, &err));
  EXPECT_EQ(err, errNoAck);
  // The next request is running when the late answer arrives.
  sim.set_responder(MSG_DSP_INFO, [](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::handle_request(s, r);
    // If the first call gives up after about 250 ms, this request waits from about 250 to 650 ms,
    // and the late state at 450 ms falls inside that span.
    for (sim::Reply& reply : o.replies) reply.delay = milliseconds(400);
    return o;
  });
  TKelbryInfo info{};
  ASSERT_TRUE(GetKelbryInfo(handle, &info, &err)) << err;
  EXPECT_FLOAT_EQ(info.KbryCodeVersion, 2.17f);
  // Without proof that the late answer was sent, the checks around it would also pass if it had
  // never existed.
  ASSERT_TRUE(sim.wait_for([&] { return sim.count(sim::LoggedFrame::Direction::Sent, MSG_RADAR_STATE) == 1; },
                           milliseconds(3000)));
  // Back to the normal answer, which reports Armed 0. The late one carried 1, so a leftover of it
  // would show in the last check.
  sim.clear_responder(MSG_RADAR_STATE);
  ASSERT_TRUE(GetRadarState(handle, &state, &err)) << err;
  EXPECT_EQ(state.Armed, 0);
}

// Enumeration has a transport reference of its own: the connection stays.
TEST_F(Requests, EnumerationWhileConnectedLeavesTheConnection) {
  std::int32_t n = -1;
  char* text = nullptr;
  // Results of the enumeration calls are not checked, as they depend on the machine; what counts
  // is that the radar still answers afterwards.
  GetNumDevices(handle, &n, -1);  // COM ports
  GetDeviceProductString(handle, &text, 0);
  GetNumDevices(handle, &n, 0);  // USB
  GetDeviceProductString(handle, &text, 0);
  NotifyUSBDevicesChanged(handle);
  TRadarState state{};
  std::int32_t err = 0;
  EXPECT_TRUE(GetRadarState(handle, &state, &err)) << err;
  EXPECT_TRUE(sim.connected());
}

TEST_F(Requests, DoubledAnswersAreTakenOnce) {
  sim::FaultConfig faults;
  faults.duplicate_answer = 1;
  sim.set_faults(faults);
  std::int32_t err = 0;
  TRadarState state{};
  // Requests follow each other directly, so the second copy of one answer can meet the next
  // request. Repeating the round also catches copies left over from the previous one.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Arm(handle, 0, &err)) << err;
    ASSERT_TRUE(GetRadarState(handle, &state, &err)) << err;
    EXPECT_EQ(state.Armed, 1);
    ASSERT_TRUE(Disarm(handle, &err)) << err;
  }
}

TEST_F(Requests, WrongAnswerSizeIsRxSize) {
  // Two data bytes, where the one-byte state used in the other tests is accepted.
  sim.set_responder(MSG_RADAR_STATE,
                    [](sim::DeviceState&, const TRadarMessage& r) { return answer(r, MSG_RADAR_STATE, {1, 2}); });
  TRadarState state{};
  std::int32_t err = 0;
  EXPECT_FALSE(GetRadarState(handle, &state, &err));
  EXPECT_EQ(err, errRxSize);
}

TEST_F(Requests, DeviceBaudRateGoesToTheDeviceAndKeepsTheTarget) {
  std::int32_t err = 0;
  ASSERT_TRUE(SetDeviceBaudRate(handle, 57600, ID_AVR, &err)) << err;
  ASSERT_TRUE(SetDSPBaudRate(handle, 115200, &err)) << err;
  const std::vector<TRadarMessage> bauds = received(sim, MSG_BAUD);
  ASSERT_EQ(bauds.size(), 2u);
  EXPECT_EQ(bauds[0].Destination, ID_AVR);
  EXPECT_EQ(bauds[1].Destination, ID_DSP);
  EXPECT_EQ(bauds[1].Size, 3);
  // The rate travels in three bytes, highest first: 115200 is 0x01C200, so 0x01, 0xC2, 0x00 give
  // 65536 + 49664 + 0.
  EXPECT_EQ(bauds[1].Data[0] << 16 | bauds[1].Data[1] << 8 | bauds[1].Data[2], 115200);
  EXPECT_FALSE(SetCommsBaudRate(handle, 9600, &err));  // no baud rate on TCP
}

}  // namespace
}  // namespace sd::test
