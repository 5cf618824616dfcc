// Requests of the legacy radar library that the built-in handlers do not
// answer, answered as the older firmware did: raw sample blocks of up to 120
// samples and club points one at a time. Installed as responders, so a test
// (or a tool) chooses when the simulator speaks this older form.
#pragma once

#include <cstdint>

#include "sim/request_handlers.h"
#include "sim/simulator.h"

namespace sd::sim {

inline constexpr int kLegacyMaxSampleBlock = 120;

// The raw sample a legacy sample block carries for channel c, index i.
std::int16_t legacy_sample_value(int channel, int index);

// MSG_GET_SAMPLE_DATA [channel, first INT24, count INT16]: tDSPSampleData with
// min(count, 120) samples from `first`.
Outcome on_legacy_sample_block(DeviceState& state, const TRadarMessage& request);

// MSG_CLUB_PRC [point INT16]: one tDSPClubPrcPoint (38 bytes) for that point,
// with values derived from the point number (see legacy_club_point_message).
Outcome on_legacy_club_point(DeviceState& state, const TRadarMessage& request);
TRadarMessage legacy_club_point_message(int point);

// MSG_SAMPLE_INFO answer announcing `samples` samples in `channels` channels.
TRadarMessage legacy_sample_info_message(std::int32_t samples, std::int32_t channels);

// Installs both handlers as responders of `sim`.
void install_legacy_responders(Simulator& sim);

}  // namespace sd::sim
