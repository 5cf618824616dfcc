// A simulated radar on loopback TCP and one library instance connected to
// it through the exports.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "host_recorder.h"
#include "quellon.h"
#include "sim/simulator.h"

namespace sd::test {

// Frames the simulator received of `type`.
inline std::vector<TRadarMessage> received(const sim::Simulator& sim, std::uint8_t type) {
  std::vector<TRadarMessage> out;
  // Keeps the order of the log, so index 0 is the earliest match; an empty result means none has
  // been logged so far.
  for (const sim::LoggedFrame& f : sim.frame_log())
    if (f.received() && f.type() == type) out.push_back(f.message);
  return out;
}

// Builds an outcome with one reply to `request`. Size is reset and then counts the bytes of
// `data`, so {1, 2} gives Size 2; `data` must fit into the message's Data.
inline sim::Outcome answer(const TRadarMessage& request, std::uint8_t type, std::initializer_list<std::uint8_t> data,
                           std::chrono::milliseconds delay = std::chrono::milliseconds{0}) {
  TRadarMessage m = sim::answer_to(request, type);
  m.Size = 0;
  for (std::uint8_t b : data) m.Data[m.Size++] = b;
  sim::Outcome o;
  o.replies.emplace_back(m, delay);
  return o;
}

class SimConnection : public ::testing::Test {
 protected:
  explicit SimConnection(std::int32_t tag = 1) : recorder(tag) {}

  void SetUp() override {
    sim::ShotSettings shots = sim.shot_settings();
    shots.delay = std::chrono::milliseconds(20);
    sim.set_shot_settings(shots);
    // Port 0 lets the system pick a free port; the returned number is the one to connect to.
    port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0) << sim.last_error();
    // Starts at a value other than errZero, so the check below proves that NewInstance wrote it.
    std::int32_t err = -1;
    handle = NewInstance(recorder.tag(), &err);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(err, errZero);
    ASSERT_TRUE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
    // The client side can finish connecting before the simulator has registered the connection.
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, std::chrono::seconds(5)));
  }

  void TearDown() override {
    // Disposes whatever `handle` holds now, so a test that disposes its instance itself must store
    // a new one.
    DisposeInstance(handle);
    sim.stop();
  }

  HostRecorder recorder;  // outlives the instance
  sim::Simulator sim;
  int port = 0;
  TQuellonHandle handle = 0;
};

}  // namespace sd::test
