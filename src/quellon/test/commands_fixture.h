// One library instance connected through the exports to a simulated radar on
// loopback TCP, with helpers to script the device's answers and to read what
// it received.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "quellon.h"
#include "sim/scripted_answers.h"
#include "sim/simulator.h"

namespace sd::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes payload(const TRadarMessage& m) { return Bytes(m.Data, m.Data + m.Size); }

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0) << sim.last_error();
    std::int32_t err = -1;
    handle = NewInstance(1, &err);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, std::chrono::seconds(5)));
  }

  void TearDown() override {
    DisposeInstance(handle);
    sim.stop();
  }

  // Requests of `type` are answered with one `answer_type` message carrying
  // `data` (from the addressed processor), after `delay`.
  void script(std::uint8_t type, std::uint8_t answer_type, Bytes data,
              std::chrono::milliseconds delay = std::chrono::milliseconds{0}) {
    sim.set_responder(type, sim::fixed_answer(answer_type, std::move(data), delay));
  }
  // Requests of `type` get no answer.
  void silence(std::uint8_t type) { sim.set_responder(type, sim::silence()); }

  // Requests of `type` the device received so far.
  std::vector<TRadarMessage> received(std::uint8_t type) const {
    std::vector<TRadarMessage> out;
    for (const sim::LoggedFrame& f : sim.frame_log())
      if (f.received() && f.type() == type) out.push_back(f.message);
    return out;
  }
  // The last request of `type`, waiting briefly for it to arrive.
  TRadarMessage last_received(std::uint8_t type) {
    EXPECT_TRUE(sim.wait_for([&] { return !received(type).empty(); }, std::chrono::seconds(3)))
        << "no request of type " << int(type);
    const std::vector<TRadarMessage> all = received(type);
    return all.empty() ? TRadarMessage{} : all.back();
  }

  sim::Simulator sim;
  TQuellonHandle handle = 0;
};

// Loose elapsed-time check helper.
class Stopwatch {
 public:
  long ms() const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace sd::test
