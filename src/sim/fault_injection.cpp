#include "sim/fault_injection.h"

#include "sportdevice/radar_protocol.h"

namespace sd::sim {

bool FaultDice::roll(double probability) {
  if (probability <= 0) return false;
  if (probability >= 1) return true;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < probability;
}

int FaultDice::between(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

std::vector<std::uint8_t> FaultDice::garbage(int max_bytes) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(between(1, max_bytes < 1 ? 1 : max_bytes)));
  for (auto& b : out) {
    b = static_cast<std::uint8_t>(between(0, 255));
    if (b == MSG_HEAD) b = 0x00;
  }
  return out;
}

void corrupt_frame_checksum(std::vector<std::uint8_t>& frame) {
  const std::size_t n = frame.size();
  if (n < 4 || frame[n - 1] != MSG_TAIL) return;
  // The last byte before the end byte is the checksum's low byte, or the
  // escape code of it when the byte before that is the escape prefix.
  std::uint8_t& last = frame[n - 2];
  if (frame[n - 3] == MSG_PAD) {
    last = static_cast<std::uint8_t>(last % 4 + 1);  // another reserved value
    return;
  }
  auto reserved = [](std::uint8_t b) { return b == MSG_HEAD || b == MSG_TAIL || b == MSG_PAD || b == MSG_ACK; };
  std::uint8_t changed = static_cast<std::uint8_t>(last ^ 0x01);
  if (reserved(changed)) changed = static_cast<std::uint8_t>(last ^ 0x02);
  last = changed;
}

}  // namespace sd::sim
