// Shots: sent after arming, resent until acknowledged and not after, with the
// optional track, club and spin messages; realistic, self-consistent values.
#include <gtest/gtest.h>

#include <cmath>

#include "protocol/wire_encoding.h"
#include "sim/shot_payloads.h"
#include "sim/simulator.h"
#include "sim/test/host_link.h"

namespace sd::sim {
namespace {

using namespace std::chrono_literals;
using test::HostLink;
using Dir = LoggedFrame::Direction;

// Checks simulated shots from the stored flight values to the messages a host receives. Most tests
// set the ShotSettings, arm the radar or trigger a shot directly, then decode what arrives or
// count what the simulator logged as sent. Settings go in before arming, because arming is what
// starts the shot timing. Result fields are signed 3-byte integers that are divided by a scale to
// get the value back, and the two helpers here do that decoding and evaluate the flight
// polynomials.
double s24(const TRadarMessage& m, int at, double scale) { return SignExtend24(CINT24(m.Data + at)) / scale; }

// Lowest power first, with `p` holding the running power of t. Coefficients {1, 2, 3, 0, 0} at t =
// 2 give 1 + 4 + 12 = 17.
double poly_at(const std::array<double, 5>& c, double t) {
  double v = 0, p = 1;
  for (double k : c) v += k * p, p *= t;
  return v;
}

TEST(BuiltinShots, FlightValuesAgreeWithEachOther) {
  struct Expect {
    const char* name;
    double carry_lo, carry_hi, height_lo, height_hi;
  };
  for (const Expect& e : {Expect{"driver", 220, 285, 20, 45}, Expect{"7-iron", 135, 180, 18, 40},
                          Expect{"wedge", 100, 140, 18, 40}}) {
    SCOPED_TRACE(e.name);
    const Shot* s = find_builtin_shot(e.name);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->carry, e.carry_lo);
    EXPECT_LT(s->carry, e.carry_hi);
    EXPECT_GT(s->max_height, e.height_lo);
    EXPECT_LT(s->max_height, e.height_hi);
    // The polynomials fly the same ball: start at the tee, land at the landing point.
    EXPECT_NEAR(poly_at(s->poly_x, 0), 0.0, 1.0);
    EXPECT_NEAR(poly_at(s->poly_x, s->flight_time), s->landing_position.x, 0.03 * s->carry);
    EXPECT_NEAR(poly_at(s->poly_y, s->flight_time), 0.0, 2.0);
    // The height halfway through the flight stands in for the highest point, hence the wide
    // margin: a maximum of 30 allows a difference of 4.5.
    EXPECT_NEAR(poly_at(s->poly_y, s->flight_time / 2), s->max_height, 0.15 * s->max_height);
    EXPECT_GE(s->total_distance, s->carry);
    EXPECT_EQ(s->track.size(), 24u);
  }
}

class SimShots : public ::testing::Test {
 protected:
  void SetUp() override {
    const int port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(host.connect_tcp(port));
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, 2s));
  }
  void settings(ShotSettings s) { sim.set_shot_settings(s); }
  // Returns once the acknowledgement is in, so the shot's own messages are still to be received by
  // the test.
  void arm() {
    TRadarMessage a{};
    ASSERT_TRUE(host.request(ID_DSP, MSG_ARM, {1}));
    ASSERT_TRUE(host.receive(a, MSG_ACKED));
  }
  int sent(std::uint8_t type) { return sim.count(Dir::Sent, type); }

  Simulator sim;
  HostLink host;
};

TEST_F(SimShots, ShotAfterArmingDecodesToTheDriver) {
  ShotSettings s;
  s.delay = 20ms;
  s.fixed_index = 0;
  settings(s);
  arm();
  TRadarMessage r{};
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS2));
  ASSERT_EQ(r.Size, 156);
  EXPECT_EQ(r.From, ID_DSP);
  EXPECT_EQ(CINT24(r.Data), 1u);               // Total: first shot
  // The value travels in thousandths: 73.5 is sent as 73500, and the tolerance is one such step.
  EXPECT_NEAR(s24(r, 15, 1000), 73.5, 0.001);  // ball speed
  EXPECT_NEAR(s24(r, 21, 1000), 11.0, 0.001);  // launch elevation
  EXPECT_NEAR(s24(r, 42, 1), 2650, 1);         // backspin
  const Shot& d = *find_builtin_shot("driver");
  EXPECT_NEAR(s24(r, 24, 1000), d.carry, 0.001);
  EXPECT_NEAR(s24(r, 84, 1000), 49.2, 0.001);  // club speed
  EXPECT_EQ(CINT24(r.Data + 108), static_cast<std::uint32_t>(kCoefScale));
  // The message carries the coefficient scale itself at 108. The coefficients follow from 111,
  // three bytes each, so x coefficient 1 is at 114.
  EXPECT_NEAR(s24(r, 111 + 3, kCoefScale), d.poly_x[1], 1e-4);
  EXPECT_TRUE(sim.state().has_last_shot);
}

TEST_F(SimShots, ResultIsResentUntilAcknowledgedAndNotAfter) {
  ShotSettings s;
  s.delay = 10ms;
  s.resend_interval = 40ms;
  s.resend_count = 3;
  s.send_results = true;  // both forms, acknowledged separately
  settings(s);
  arm();
  // Unacknowledged: the first send and exactly three resends.
  ASSERT_TRUE(sim.wait_for([&] { return sent(MSG_DIST_RESULTS2) == 4 && sent(MSG_DIST_RESULTS) == 4; }, 3s));
  // The wait above ends as soon as the fourth send is logged. Another resend would be due within
  // 40 ms, so 150 ms is enough to expose one.
  host.drain_for(150ms);
  EXPECT_EQ(sent(MSG_DIST_RESULTS2), 4);
  EXPECT_EQ(sent(MSG_DIST_RESULTS), 4);

  // Acknowledged at once: no resend (a longer interval leaves time to acknowledge).
  s.resend_interval = 150ms;
  settings(s);
  // Drop the frames of the first shot, or the receives below would take them for the new one. The
  // log is cleared as well, so the counts start again from zero.
  host.frames_.clear();
  sim.clear_log();
  sim.trigger_shot();
  TRadarMessage r{};
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS2));
  ASSERT_TRUE(host.send(test::ack_of(MSG_DIST_RESULTS2)));
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS));
  ASSERT_TRUE(host.send(test::ack_of(MSG_DIST_RESULTS)));
  ASSERT_TRUE(sim.wait_for([&] { return sim.count(Dir::Received, MSG_ACKED) == 2; }, 2s));
  host.drain_for(400ms);  // more than two resend intervals
  EXPECT_EQ(sent(MSG_DIST_RESULTS2), 1);
  EXPECT_EQ(sent(MSG_DIST_RESULTS), 1);
}

TEST_F(SimShots, FullShotSendsTrackResultsClubProfileAndSpinInOrder) {
  ShotSettings s;
  s.delay = 10ms;
  s.part_gap = 1ms;
  s.send_track = s.send_results = s.send_club = s.send_speed_profile = s.send_spin = true;
  s.fixed_index = 1;
  settings(s);
  arm();
  // A track block is a 3-byte head and 8 points of 23 bytes, 187 in all; three blocks carry the 24
  // points of a built-in shot. The speed profile comes to 11 + 36 = 47 bytes.
  const std::vector<std::pair<std::uint8_t, int>> expected = {
      {MSG_SAMPLE_INFO, 81}, {MSG_GET_PRC, 3 + 8 * 23}, {MSG_GET_PRC, 3 + 8 * 23}, {MSG_GET_PRC, 3 + 8 * 23},
      {MSG_DIST_RESULTS2, 156}, {MSG_DIST_RESULTS, 93}, {MSG_CLUB_RESULTS, 166},
      {MSG_CLUB_SPEED_PROFILE, 11 + 2 * 18}, {MSG_FMSPIN_RESULT, 84}};
  int block = 0;
  for (const auto& [type, size] : expected) {
    TRadarMessage m{};
    // Receiving without a type takes the next frame whatever it is, which is what tests the order.
    ASSERT_TRUE(host.receive(m)) << message_type_name(type);
    EXPECT_EQ(m.MsgType & 0x7F, type);
    EXPECT_EQ(m.Size, size) << message_type_name(type);
    if (type == MSG_GET_PRC) {
      // The head's first two bytes are the index of the block's first point, high byte first: 0,
      // 8, then 16.
      EXPECT_EQ(m.Data[0] * 256 + m.Data[1], 8 * block++);  // first point of the block
      EXPECT_EQ(m.Data[2], 8);
    }
    if (type == MSG_CLUB_SPEED_PROFILE) {
      EXPECT_EQ(m.Data[0], 1);  // version
    }
  }
}

TEST_F(SimShots, ProcessFlagsAskForTheTrack) {
  ShotSettings s;
  s.shoot_after_arm = false;
  settings(s);
  // The settings do not ask for the track here; the flag in the device state does. The shot is
  // triggered directly, so no arming is needed.
  sim.with_state([](DeviceState& st) { st.dsp_dynamic[DPRM_PROCESS_FLAGS] = DynamicParam::integer(PF_SEND_REALTIME_PRC); });
  sim.trigger_shot(*find_builtin_shot("wedge"));
  TRadarMessage m{};
  ASSERT_TRUE(host.receive(m));
  EXPECT_EQ(m.MsgType & 0x7F, MSG_SAMPLE_INFO);
  ASSERT_TRUE(host.receive(m, MSG_DIST_RESULTS2));
  EXPECT_NEAR(s24(m, 15, 1000), 45.6, 0.001);
}

TEST_F(SimShots, AutoShotRepeatsWhileArmedAndDisarmStopsIt) {
  ShotSettings s;
  s.delay = 10ms;
  s.auto_interval = 30ms;
  s.resend_count = 0;
  settings(s);
  arm();
  ASSERT_TRUE(sim.wait_for([&] { return sent(MSG_DIST_RESULTS2) >= 3; }, 3s));
  ASSERT_TRUE(host.request(ID_DSP, MSG_ARM, {0}));
  // The second MSG_ARM is the disarm. Once it is logged the number of shots is taken, and 150 ms,
  // five intervals, must add none. With no resends, one result frame is one shot.
  ASSERT_TRUE(sim.wait_for([&] { return sim.count(Dir::Received, MSG_ARM) == 2; }, 2s));
  const int shots = sent(MSG_DIST_RESULTS2);
  host.drain_for(150ms);
  EXPECT_EQ(sent(MSG_DIST_RESULTS2), shots);
  EXPECT_FALSE(sim.state().armed);
  // The shot counter numbers the shots.
  EXPECT_EQ(sim.state().shot_count, static_cast<std::uint32_t>(shots));
}

TEST_F(SimShots, AutoShotWithoutShotOnArmStartsOneIntervalAfterArming) {
  ShotSettings s;
  s.shoot_after_arm = false;
  s.delay = 1ms;
  s.auto_interval = 200ms;
  s.resend_count = 0;
  settings(s);
  const auto armed_at = std::chrono::steady_clock::now();
  arm();
  TRadarMessage r{};
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS2, 3s));
  // The clock starts before arming, so the wait can only measure longer. 150 ms lies under the 200
  // ms interval but far above the 1 ms delay.
  EXPECT_GE(std::chrono::steady_clock::now() - armed_at, 150ms);  // not at the arming delay
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS2, 3s));           // and again while armed
}

TEST_F(SimShots, DisarmAfterShotAndReprocessing) {
  ShotSettings s;
  s.delay = 10ms;
  s.disarm_after_shot = true;
  settings(s);
  arm();
  TRadarMessage r{};
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS2));
  EXPECT_FALSE(sim.state().armed);
  // MSG_SIM (reprocess) gives a shot too, armed or not.
  ASSERT_TRUE(host.request(ID_DSP, MSG_SIM, {1, SIM_BIT_SIM}));
  ASSERT_TRUE(host.receive(r, MSG_ACKED));
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS2));
  // The counter goes on through the disarm: the armed shot was 1, the reprocessed one is 2.
  EXPECT_EQ(CINT24(r.Data), 2u);
  EXPECT_EQ(sim.state().last_sim_flags, SIM_BIT_SIM);
}

TEST(SimShotsPty, TriggeredShotReachesThePtyClient) {
  Simulator sim;
  const std::string path = sim.start_pty();
  ASSERT_FALSE(path.empty());
  HostLink host;
  ASSERT_TRUE(host.open_pty(path));
  // No arming and default settings: a direct trigger alone must reach the client.
  sim.trigger_shot();
  TRadarMessage r{};
  ASSERT_TRUE(host.receive(r, MSG_DIST_RESULTS2));
  EXPECT_EQ(r.Size, 156);
}

}  // namespace
}  // namespace sd::sim
