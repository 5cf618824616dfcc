// Link framing as the device sends it: the host encoder with the record's own
// From address (0x30 or 0x40) instead of the host's MY_ID.
#pragma once

#include <cstdint>
#include <vector>

#include "sportdevice/radar_protocol.h"

namespace sd::sim {

// Encodes `m` into `frame` (replacing its contents); false when Size > 255.
bool encode_device_frame(const TRadarMessage& m, std::vector<std::uint8_t>& frame);

}  // namespace sd::sim
