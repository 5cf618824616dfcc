// The device side of the sample and track transfers: the sample information
// (which also announces the processed track), raw sample blocks of up to 60
// samples, the fast sample stream, stored (uploaded) samples, and the club
// track of the last shot in blocks of up to 5 points.
#pragma once

#include "sim/request_handlers.h"

namespace sd::sim {

// MSG_SAMPLE_INFO: the track header of the last shot (a default one before
// any) with NumSamples and NumChannels of the sample memory and, in Gain, the
// number of processed track points (0 before any shot).
Outcome on_sample_info_request(DeviceState& state, const TRadarMessage& request);

// MSG_GET_SAMPLE_DATA [channel, first INT24, count INT16]: tDSPSampleData with
// min(count, 60) samples from `first`, cut at the end of the memory, as INT16.
Outcome on_sample_block_request(DeviceState& state, const TRadarMessage& request);

// MSG_STORE_SAMPLE_DATA [channel, first INT24, count INT16, samples INT16...]:
// stores the samples and acknowledges; a block at channel 0, index 0 empties
// the memory first, so an upload replaces the whole recording. Refused (NACK)
// beyond 6 channels, 60 samples per block, 131072 samples or the payload.
Outcome on_sample_store(DeviceState& state, const TRadarMessage& request);

// MSG_DARRAY_GET for DARR_RAW_SAMPLES: a darsCHANNEL_REQ streams the range as
// MSG_DARRAY_SET blocks, then darsCHANNEL_COMPLETE; a cancel (darsCHANNEL_ABORT)
// is confirmed with darsCHANNEL_COMPLETE. SampleMemory::stream decides widths,
// block sizes, loss, reordering, repeats, denial and completion.
Outcome on_sample_stream_request(DeviceState& state, const TRadarMessage& request);

// MSG_CLUB_PRC [point INT16, ..., wanted INT16 at byte 36]: min(wanted, 5)
// tDSPClubPrcPoint records from `point`, PointsToSend = records carried.
Outcome on_club_points_request(DeviceState& state, const TRadarMessage& request);

// The club point records of the last shot (18 points, as the club summary says).
TRadarMessage club_points_message(const Shot& shot, int first, int count);
inline constexpr int kClubTrackPoints = 18;

}  // namespace sd::sim
