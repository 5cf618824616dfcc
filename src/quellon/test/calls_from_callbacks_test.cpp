// Exports called from inside a callback of the instance, on its reader
// thread: closing and disposing are carried out, requests fail at once, and
// the calls that would wait for the reader thread are refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "sim_fixture.h"

namespace sd::test {
namespace {

using namespace std::chrono_literals;

TRadarMessage text_message(const char* text) {
  TRadarMessage m{};
  m.Destination = MY_ID;
  m.From = ID_DSP;
  m.MsgType = MSG_TEXT;
  m.Size = static_cast<std::uint16_t>(std::strlen(text) + 1);
  std::memcpy(m.Data, text, m.Size);
  return m;
}

enum class InCallback { Close, Dispose, Nothing, Probe };

struct CallbackState {
  std::atomic<TQuellonHandle> handle{0};
  std::atomic<InCallback> action{InCallback::Nothing};
  std::atomic<int> texts{0};
  // What the probe calls returned (Probe).
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<bool, std::int32_t>> probes;

  bool wait_for_texts(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return texts.load() >= n; });
  }
};
CallbackState gState;

void noted() {
  { std::lock_guard<std::mutex> lock(gState.mutex); }
  gState.changed.notify_all();
}

void SPORTDEVICE_CALL OnText(const char*, std::int32_t) {
  ++gState.texts;
  const TQuellonHandle h = gState.handle;
  switch (gState.action.exchange(InCallback::Nothing)) {
    case InCallback::Close: CloseComms(h); break;
    case InCallback::Dispose: DisposeInstance(h); break;
    case InCallback::Probe: {
      std::vector<std::pair<bool, std::int32_t>> out;
      std::int32_t err = -1;
      TRadarState state{};
      out.emplace_back(GetRadarState(h, &state, &err) != 0, err);
      err = -1;
      const TCommInfo info{1, 115200, ID_DSP};
      out.emplace_back(OpenComms(h, &info, &err) != 0, err);
      err = -1;
      out.emplace_back(OpenTCPComms(h, ID_DSP, "127.0.0.1", 1, &err) != 0, err);
      err = -1;
      out.emplace_back(SetCommsBaudRate(h, 9600, &err) != 0, err);
      std::int32_t count = -1;
      out.emplace_back(GetNumDevices(h, &count, -1) != 0, count);
      char* text = nullptr;
      out.emplace_back(GetDeviceProductString(h, &text, 0) != 0, text == nullptr ? -1 : 0);
      {
        std::lock_guard<std::mutex> lock(gState.mutex);
        gState.probes = out;
      }
      break;
    }
    case InCallback::Nothing: break;
  }
  noted();
}

class CallsFromCallbacks : public SimConnection {
 protected:
  CallsFromCallbacks() : SimConnection(7) {}
  void SetUp() override {
    SimConnection::SetUp();
    gState.handle = handle;
    gState.texts = 0;
    gState.action = InCallback::Nothing;
    SetTextCallback(handle, &OnText);
  }
  // Several texts back to back: they arrive together or one by one.
  void SendTexts(int n) {
    for (int i = 0; i < n; ++i) sim.send_message(text_message("burst"));
  }
};

TEST_F(CallsFromCallbacks, CloseCommsIsCarriedOutAndNothingMoreOfTheLinkArrives) {
  const int connections = sim.connections();
  gState.action = InCallback::Close;
  SendTexts(5);
  // The link closes as the callback returns, with no further call of the host.
  ASSERT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 5s));
  EXPECT_EQ(gState.texts.load(), 1);
  std::int32_t err = 0;
  EXPECT_FALSE(Arm(handle, 0, &err));
  EXPECT_EQ(err, errPortNotOpened);
  // Opened again, the link delivers as before.
  ASSERT_TRUE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
  ASSERT_TRUE(sim.wait_for([&] { return sim.connected() && sim.connections() > connections; }, 5s));
  SendTexts(1);
  EXPECT_TRUE(gState.wait_for_texts(2));
  TRadarState state{};
  EXPECT_TRUE(GetRadarState(handle, &state, &err)) << err;
}

TEST_F(CallsFromCallbacks, DisposeInstanceClosesTheLinkAsTheCallbackReturns) {
  gState.action = InCallback::Dispose;
  SendTexts(5);
  ASSERT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 5s));
  EXPECT_EQ(gState.texts.load(), 1);
  std::int32_t err = 0;
  EXPECT_FALSE(Arm(handle, 0, &err));
  EXPECT_EQ(err, errPortNotOpened);
  handle = NewInstance(recorder.tag(), &err);  // TearDown disposes this one
  ASSERT_NE(handle, 0u);
}

// Requests fail at once with errNoAck; opening fails with errPortNotOpened;
// the baud rate and the enumeration fail without touching their outputs.
TEST_F(CallsFromCallbacks, CallsThatWouldWaitForTheReaderAreRefused) {
  gState.action = InCallback::Probe;
  const auto sent_before = sim.count(sim::LoggedFrame::Direction::Received, MSG_RADAR_STATE);
  SendTexts(1);
  ASSERT_TRUE(gState.wait_for_texts(1));
  std::vector<std::pair<bool, std::int32_t>> probes;
  {
    std::lock_guard<std::mutex> lock(gState.mutex);
    probes = gState.probes;
  }
  const std::vector<std::pair<bool, std::int32_t>> expected = {
      {false, errNoAck}, {false, errPortNotOpened}, {false, errPortNotOpened}, {false, -1}, {false, -1}, {false, -1}};
  EXPECT_EQ(probes, expected);
  EXPECT_EQ(sim.count(sim::LoggedFrame::Direction::Received, MSG_RADAR_STATE), sent_before);  // nothing was sent
  // The link is as it was.
  std::int32_t err = 0;
  TRadarState state{};
  EXPECT_TRUE(GetRadarState(handle, &state, &err)) << err;
}

}  // namespace
}  // namespace sd::test
