// Shots from the simulator: delivered to the trigger callback only while
// armed, acknowledged and decoded in every case, received through the pump
// or the host's own poll loop.
#include <poll.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kelbry_library.h"
#include "sim/payload_writer.h"
#include "sim/shot.h"

namespace kelbry_test {
namespace {

using sd::sim::LoggedFrame;

const sd::sim::Shot& driver() { return *sd::sim::find_builtin_shot("driver"); }

int acks_received(const sd::sim::Simulator& sim) {
  int n = 0;
  // Only frames the simulator received count, and the second data byte must name the shot message,
  // so the acknowledgement of anything else is left out.
  for (const LoggedFrame& f : sim.frame_log())
    if (f.received() && f.type() == MSG_ACKED && f.message.Size == 2 && f.message.Data[1] == MSG_DIST_RESULTS) ++n;
  return n;
}

TFlightResults last_shot() {
  // Zeroed first, so that a failed GetLastShot yields zeros and the speed comparisons fail.
  TFlightResults shot{};
  api().GetLastShot(&shot, nullptr);
  return shot;
}

class KelbryShots : public KelbryOnSim {
 protected:
  void SetUp() override {
    // The base goes first because it installs its own shot settings, which would overwrite the
    // ones below.
    KelbryOnSim::SetUp();
    sd::sim::ShotSettings s = legacy_shots();
    // With the driver as the only entry in the list, the tests can take their expected values from
    // driver().
    s.fixed_index = -1;
    s.shots = {driver()};
    sim.set_shot_settings(s);
  }
};

TEST_F(KelbryShots, ArmedShotReachesTheTriggerOnceAndIsAcknowledged) {
  sd::sim::ShotSettings s = sim.shot_settings();
  // The simulator now fires by itself after Arm, so the first shot needs no trigger_shot.
  s.shoot_after_arm = true;
  sim.set_shot_settings(s);
  std::int32_t err = -1;
  ASSERT_EQ(api().Arm(0, &err), 1) << err;
  ASSERT_TRUE(pump_until([] { return !recorded().shots.empty(); }));
  const TFlightResults& shot = recorded().shots[0];
  EXPECT_NEAR(shot.LaunchSpeed, driver().ball_speed, 0.01);
  EXPECT_NEAR(shot.VertAngle, driver().launch_elev, 0.01);
  EXPECT_NEAR(shot.CarryDistance, driver().carry, 0.01);
  EXPECT_TRUE(sim.wait_for([&] { return acks_received(sim) >= 1; }, std::chrono::milliseconds(2000)));

  // The armed flag went with the shot: the next one is decoded but not delivered.
  const int acks = acks_received(sim);
  sim.trigger_shot();
  // A new acknowledgement proves that the library has handled the second shot. Without this wait,
  // an unchanged list could just mean that the shot was still on its way.
  ASSERT_TRUE(pump_until([&] { return acks_received(sim) > acks; }));
  EXPECT_EQ(recorded().shots.size(), 1u);
}

TEST_F(KelbryShots, DisarmedShotIsAcknowledgedAndDecodedButNotDelivered) {
  sim.trigger_shot();
  ASSERT_TRUE(pump_until([&] { return acks_received(sim) >= 1; }));
  EXPECT_TRUE(recorded().shots.empty());
  EXPECT_NEAR(last_shot().LaunchSpeed, driver().ball_speed, 0.01);
}

TEST_F(KelbryShots, WithoutACallbackTheShotIsStillDecodedAndDisarms) {
  // Only the callback is removed; the library is still armed below, and the shot has to use that
  // up although nobody is told.
  api().SetTriggerCallback(nullptr, 0);
  std::int32_t err = -1;
  ASSERT_EQ(api().Arm(0, &err), 1) << err;
  sim.trigger_shot();
  ASSERT_TRUE(pump_until([&] { return acks_received(sim) >= 1; }));
  EXPECT_NEAR(last_shot().LaunchSpeed, driver().ball_speed, 0.01);

  install_recording_callbacks();  // the shot above disarmed the library
  const int acks = acks_received(sim);
  // Had the armed state survived the first shot, this one would reach the callback that is now
  // installed again.
  sim.trigger_shot();
  ASSERT_TRUE(pump_until([&] { return acks_received(sim) > acks; }));
  EXPECT_TRUE(recorded().shots.empty());
}

TEST_F(KelbryShots, ATriggerCallbackThatArmsAgainGetsTheNextShot) {
  sd::sim::ShotSettings s = sim.shot_settings();
  s.shoot_after_arm = true;
  sim.set_shot_settings(s);
  // Static so that the lambda can reach it without a capture; the assignment below resets it for
  // repeated runs.
  static int rearm_result;
  rearm_result = -1;
  recorded().on_shot = [] {
    std::int32_t err = -1;
    // Only the first shot arms again, so the chain ends after two. Arm has to succeed here, unlike
    // a command issued from a callback while another request is waiting.
    if (recorded().shots.size() == 1) rearm_result = api().Arm(0, &err);
  };
  std::int32_t err = -1;
  ASSERT_EQ(api().Arm(0, &err), 1) << err;
  ASSERT_TRUE(pump_until([] { return recorded().shots.size() >= 2; }));
  EXPECT_EQ(rearm_result, 1);
}

TEST_F(KelbryShots, AHostPollLoopOnTheDescriptorReceivesShots) {
  std::int32_t err = -1;
  ASSERT_EQ(api().Arm(0, &err), 1) << err;
  sim.trigger_shot();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (recorded().shots.empty() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{api().KelbryGetPollFd(), POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      // poll has already done the waiting, so the pump gets a zero timeout. A result of 0 is fine,
      // since the bytes read so far may end inside a frame.
      EXPECT_GE(api().KelbryProcessMessages(0), 0);
    }
  }
  ASSERT_EQ(recorded().shots.size(), 1u);
  EXPECT_NEAR(recorded().shots[0].LaunchSpeed, driver().ball_speed, 0.01);
}

TEST_F(KelbryShots, DeviceTextsReachTheTextCallbackCleaned) {
  TRadarMessage text = sd::sim::device_message(ID_DSP, MSG_TEXT);
  // The control byte and the newline must be removed and the space kept, giving "temp ok". That
  // space also ends the \x07 escape, which would otherwise take in any hex digits after it.
  const char raw[] = "temp\x07 ok\n";
  std::memcpy(text.Data, raw, sizeof raw);
  text.Size = sizeof raw;
  sim.send_message(text);
  ASSERT_TRUE(pump_until([] { return !recorded().texts.empty(); }));
  EXPECT_EQ(recorded().texts[0], "temp ok");
}

}  // namespace
}  // namespace kelbry_test

namespace kelbry_test {
namespace {

// The example host program, linked against the library like any host, run
// as its own process against the simulator.
TEST_F(KelbryShots, TheExampleHostArmsPumpsAndReceivesShots) {
  sd::sim::ShotSettings s = sim.shot_settings();
  s.shoot_after_arm = true;
  sim.set_shot_settings(s);
  std::int32_t err = 0;
  api().SetComms(comm_info(0), &err);  // the port is exclusive: hand it to the host
  const std::string command = std::string(KELBRY_HOST_PATH) + " " + std::to_string(kComPort) + " 2 10";
  // The child inherits SPORTDEVICE_COMPORT_DIR from SetUp and so finds the simulator under the
  // same port number. The pipe carries only its standard output.
  FILE* host = ::popen(command.c_str(), "r");
  ASSERT_NE(host, nullptr);
  std::string output;
  char line[256];
  while (std::fgets(line, sizeof line, host) != nullptr) output += line;
  // pclose waits for the host to end and returns its wait status; 0 means a normal exit with code
  // 0.
  EXPECT_EQ(::pclose(host), 0) << output;
  EXPECT_NE(output.find("shot 1: ball 73.50 m/s"), std::string::npos) << output;
  EXPECT_NE(output.find("shot 2:"), std::string::npos) << output;
}

}  // namespace
}  // namespace kelbry_test
