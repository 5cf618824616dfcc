// Link faults the simulator can inject, deterministic for a given seed.
// Answer faults act on answers to requests (not on shots or other unsolicited
// messages); frame faults act on every frame the simulator writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace sd::sim {

struct FaultConfig {
  std::uint32_t seed = 1;

  // Answer faults, each with its probability (0 = never, 1 = always).
  double drop_answer = 0;       // the answer is not sent
  double delay_answer = 0;      // the answer is sent after `answer_delay`
  std::chrono::milliseconds answer_delay{1200};  // above the host's 1000 ms limit by default
  double duplicate_answer = 0;  // the answer is sent twice
  double wrong_sender = 0;      // the answer comes from the other processor's address
  double lose_ack = 0;          // the host's acknowledgement of a shot result goes unheard (it is resent)
  // Request types the answer faults apply to; empty = all.
  std::set<std::uint8_t> answer_fault_types;

  // Frame faults.
  double garbage = 0;            // 1 to garbage_max_bytes idle bytes before a frame
  int garbage_max_bytes = 8;
  double corrupt_checksum = 0;   // the frame's checksum is wrong
  double split_writes = 0;       // the frame goes out in writes of 1 to split_max_chunk bytes
  int split_max_chunk = 3;
  int close_after_frames = 0;    // TCP: close the connection after this many frames (0 = never)
};

// The dice of one simulator: one generator seeded once, consulted in the
// order frames are produced, so a run with the same seed and the same
// requests injects the same faults.
class FaultDice {
 public:
  explicit FaultDice(std::uint32_t seed = 1) : rng_(seed) {}
  void reseed(std::uint32_t seed) { rng_.seed(seed); }
  bool roll(double probability);
  int between(int lo, int hi);  // inclusive
  // Idle bytes for between frames: never 0xF0, so they do not open a frame.
  std::vector<std::uint8_t> garbage(int max_bytes);

 private:
  std::mt19937 rng_;
};

// Makes the checksum of an encoded frame (F0 ... F1) wrong while keeping its
// escaping valid, so the receiver sees a whole frame that fails its check.
void corrupt_frame_checksum(std::vector<std::uint8_t>& frame);

}  // namespace sd::sim
