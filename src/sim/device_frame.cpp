/*
 * Runs one encoder per call and copies its bytes out; a refused message leaves frame empty.
 */
#include "sim/device_frame.h"

#include "protocol/frame_encoder.h"

namespace sd::sim {

bool encode_device_frame(const TRadarMessage& m, std::vector<std::uint8_t>& frame) {
  FrameEncoder encoder;
  if (!encoder.TxDeviceMessage(m)) {
    frame.clear();
    return false;
  }
  frame.assign(encoder.data(), encoder.data() + encoder.size());
  return true;
}

}  // namespace sd::sim
