// The messages a radar sends about one shot, built from a Shot in the device
// records' layouts and decimal scales. All come from the signal processor
// (0x30) and go to the host.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/shot.h"
#include "sportdevice/radar_protocol.h"

namespace sd::sim {

TRadarMessage dist_results2_message(const Shot& shot, std::uint32_t total);  // 156 bytes
TRadarMessage dist_results_message(const Shot& shot, std::uint32_t total);   // 93 bytes
TRadarMessage track_header_message(const Shot& shot);                        // 81 bytes
// Blocks of up to 8 points, numbered from 0.
std::vector<TRadarMessage> track_block_messages(const Shot& shot);
// One block of the track numbered `first`, with at most `count` of the points
// from there (none past the end of the track).
TRadarMessage track_block_message(const Shot& shot, int first, int count);
TRadarMessage club_results_message(const Shot& shot);   // 166 bytes
TRadarMessage speed_profile_message(const Shot& shot);  // version 1
TRadarMessage spin_table_message(const Shot& shot);     // 84 bytes

// Coefficient scale of the trajectory polynomials in both result forms.
constexpr std::int32_t kCoefScale = 10000;

}  // namespace sd::sim
