// Shots through the exports against the simulator: arming, decoded results,
// their acknowledgement, the realtime track modes, and callbacks changed
// while shots arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sim/shot.h"
#include "sim_fixture.h"

namespace sd::test {
namespace {

using std::chrono::milliseconds;

class Shots : public SimConnection {
 protected:
  void Play(bool results2, bool results1, bool track = false) {
    sim::ShotSettings s = sim.shot_settings();
    s.send_results2 = results2;
    s.send_results = results1;
    s.send_track = track;
    s.fixed_index = 0;  // the driver
    sim.set_shot_settings(s);
  }
  // Acknowledgements the simulator received for results of `type`.
  std::vector<TRadarMessage> acks_for(std::uint8_t type) {
    std::vector<TRadarMessage> out;
    for (const TRadarMessage& m : received(sim, MSG_ACKED))
      if (m.Size == 2 && m.Data[1] == type) out.push_back(m);
    return out;
  }
};

TEST_F(Shots, ArmedShotArrivesDecodedAndIsAcknowledged) {
  Play(true, false);
  SetTrigger2Callback(handle, &HostRecorder::OnTrigger2);
  std::int32_t err = 0;
  ASSERT_TRUE(Arm(handle, 0, &err)) << err;
  ASSERT_TRUE(recorder.wait_for([](const HostRecorder& r) { return !r.shots2.empty(); }));
  const sim::Shot& driver = sim::builtin_shots()[0];
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    const TFlightResults2& r = recorder.shots2[0];
    EXPECT_NEAR(r.LaunchSpeed, driver.ball_speed, 0.01);
    EXPECT_NEAR(r.LaunchElevDeg, driver.launch_elev, 0.01);
    EXPECT_NEAR(r.CarryDistance, driver.carry, 0.1);
  }
  ASSERT_TRUE(sim.wait_for([&] { return !acks_for(MSG_DIST_RESULTS2).empty(); }, milliseconds(3000)));
  const TRadarMessage ack = acks_for(MSG_DIST_RESULTS2)[0];
  EXPECT_EQ(ack.Destination, ID_DSP);
  EXPECT_EQ(ack.Data[0], 0x10);
  EXPECT_EQ(ack.Data[1], 0x54);
}

TEST_F(Shots, FirstGenerationResultIsAcknowledgedWithoutCallback) {
  Play(false, true);
  std::int32_t err = 0;
  ASSERT_TRUE(Arm(handle, 0, &err)) << err;
  ASSERT_TRUE(sim.wait_for([&] { return !acks_for(MSG_DIST_RESULTS).empty(); }, milliseconds(3000)));
  const TRadarMessage ack = acks_for(MSG_DIST_RESULTS)[0];
  EXPECT_EQ(ack.Destination, ID_DSP);
  EXPECT_EQ(ack.Data[0], 0x10);
  EXPECT_EQ(ack.Data[1], 0x68);
  TFlightResults last{};
  ASSERT_TRUE(GetLastShot(handle, &last, &err));
  EXPECT_NEAR(last.LaunchSpeed, sim::builtin_shots()[0].ball_speed, 0.01);
  // Arming again clears the last shot before anything else.
  sim.set_responder(MSG_ARM, [](sim::DeviceState&, const TRadarMessage&) { return sim::Outcome{}; });
  EXPECT_FALSE(Arm(handle, 0, &err));
  ASSERT_TRUE(GetLastShot(handle, &last, &err));
  EXPECT_EQ(last.LaunchSpeed, 0.0f);
}

// Results are acknowledged to the current target, not to their sender.
TEST_F(Shots, AcknowledgementGoesToTheCurrentTarget) {
  Play(false, true);
  SetTargetID(handle, ID_AVR);
  sim.trigger_shot();
  ASSERT_TRUE(sim.wait_for([&] { return !acks_for(MSG_DIST_RESULTS).empty(); }, milliseconds(3000)));
  EXPECT_EQ(acks_for(MSG_DIST_RESULTS)[0].Destination, ID_AVR);
}

// A location the device refused is still the one the next shot is decoded with.
TEST_F(Shots, RefusedHittingLocationStillPlacesTheScreenStrike) {
  Play(false, true);
  sim.set_responder(MSG_LAUNCH_LOCATION, [](sim::DeviceState&, const TRadarMessage& r) {
    return answer(r, MSG_LAUNCH_LOCATION, {0, 0, 0, 0, 0, 0});
  });
  const T3DPoint location{0.559f, 0.25f, 0.75f};  // X at the screen's distance: only Y and Z remain
  std::int32_t err = 0;
  EXPECT_FALSE(SetHittingLocation(handle, &location, &err));
  EXPECT_EQ(err, errParamNotSet);
  sim.trigger_shot();
  TFlightResults last{};
  ASSERT_TRUE(sim.wait_for([&] { return GetLastShot(handle, &last, &err) && last.LaunchSpeed != 0.0f; },
                           milliseconds(3000)));
  EXPECT_NEAR(last.ScreenStrikePos.X, -0.75f, 1e-4);
  EXPECT_NEAR(last.ScreenStrikePos.Y, 0.25f, 1e-4);
}

TEST_F(Shots, RealtimeTrackCallbacksExcludeEachOther) {
  Play(true, false, true);
  SetRealtimePrcCallback(handle, &HostRecorder::OnWholeTrack);
  SetIncrementalRealtimePrcCallback(handle, &HostRecorder::OnBlockTrack);
  SetTrigger2Callback(handle, &HostRecorder::OnTrigger2);
  std::int32_t err = 0;
  ASSERT_TRUE(Arm(handle, 0, &err)) << err;
  ASSERT_TRUE(recorder.wait_for([](const HostRecorder& r) { return !r.shots2.empty(); }));
  std::lock_guard<std::mutex> lock(recorder.mutex);
  EXPECT_EQ(recorder.whole_track_callbacks, 0);
  ASSERT_FALSE(recorder.block_counts.empty());
  EXPECT_EQ(recorder.block_counts[0], 0);  // the header
  int points = 0;
  for (int n : recorder.block_counts) {
    EXPECT_LE(n, 8);
    points += n;
  }
  EXPECT_EQ(points, static_cast<int>(sim::builtin_shots()[0].track.size()));
}

// After a setter returns, the callback it removed is never called.
TEST_F(Shots, CallbacksSetAndClearedWhileShotsArrive) {
  Play(true, false);
  sim::ShotSettings s = sim.shot_settings();
  s.delay = milliseconds(1);
  s.auto_interval = milliseconds(2);
  s.resend_count = 0;
  sim.set_shot_settings(s);

  static std::atomic<bool> removed{true};
  static std::atomic<int> calls{0}, late{0};
  removed = true;
  calls = 0;
  late = 0;
  struct Cb {
    static void SPORTDEVICE_CALL Shot(const TFlightResults2*, std::int32_t) {
      ++calls;
      if (removed) ++late;
    }
  };
  std::int32_t err = 0;
  ASSERT_TRUE(Arm(handle, 0, &err)) << err;
  const auto until = std::chrono::steady_clock::now() + milliseconds(400);
  while (std::chrono::steady_clock::now() < until) {
    removed = false;
    SetTrigger2Callback(handle, &Cb::Shot);
    std::this_thread::yield();
    SetTrigger2Callback(handle, nullptr);
    removed = true;
  }
  const int shots_sent = sim.count(sim::LoggedFrame::Direction::Sent, MSG_DIST_RESULTS2);
  ASSERT_TRUE(sim.wait_for([&] { return sim.count(sim::LoggedFrame::Direction::Sent, MSG_DIST_RESULTS2) >= shots_sent + 5; },
                           milliseconds(3000)));
  EXPECT_EQ(late.load(), 0);
  EXPECT_GT(shots_sent, 10);
  std::int32_t e = 0;
  Disarm(handle, &e);
}

// A host that closes or disposes from inside its own shot callback (on the
// reader thread): no deadlock, no crash, no callback afterwards, and the
// handle then reads as gone.
std::atomic<TQuellonHandle> gCallbackHandle{0};
std::atomic<int> gCallbackShots{0};
std::atomic<bool> gCallbackDisposes{false};
void SPORTDEVICE_CALL CloseOrDisposeFromCallback(const TFlightResults2*, std::int32_t) {
  ++gCallbackShots;
  if (gCallbackDisposes) {
    DisposeInstance(gCallbackHandle);
  } else {
    CloseComms(gCallbackHandle);
  }
}

TEST_F(Shots, CloseOrDisposeFromInsideTheShotCallback) {
  for (const bool dispose : {false, true}) {
    SCOPED_TRACE(dispose ? "DisposeInstance" : "CloseComms");
    Play(true, false);
    gCallbackShots = 0;
    gCallbackDisposes = dispose;
    gCallbackHandle = handle;
    SetTrigger2Callback(handle, &CloseOrDisposeFromCallback);
    std::int32_t err = 0;
    ASSERT_TRUE(Arm(handle, 0, &err)) << err;
    ASSERT_TRUE(sim.wait_for([&] { return gCallbackShots.load() > 0; }, milliseconds(5000)));
    if (!dispose) {
      // The callback's close is carried out; the host closes again and
      // reconnects from its own thread.
      CloseComms(handle);
      ASSERT_TRUE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
      std::int32_t radar_err = 0;
      TRadarState state{};
      EXPECT_TRUE(GetRadarState(handle, &state, &radar_err)) << radar_err;
      continue;
    }
    // Disposed: the handle is gone for every later call, and no further shot reaches the callback.
    err = 0;
    EXPECT_FALSE(Arm(handle, 0, &err));
    EXPECT_EQ(err, errPortNotOpened);
    const int shots = gCallbackShots.load();
    sim.trigger_shot();
    EXPECT_FALSE(sim.wait_for([&] { return gCallbackShots.load() > shots; }, milliseconds(300)));
    handle = NewInstance(recorder.tag(), &err);  // TearDown disposes this one
    ASSERT_NE(handle, 0u);
  }
}

}  // namespace
}  // namespace sd::test
