// Decoders of the legacy library: device payloads into the host records.
//
// They differ from the newer library's decoders: sample blocks of up to 120
// samples in four channels, 80 track points, the legacy field scales and
// their own acceptance rules. Every function is pure: it reads one received
// message and writes only the record passed to it.
//
// Guarantees for hostile input, whatever the bytes and whatever Size says:
// - no decoder reads beyond min(Size, MAX_MSG_DATA) payload bytes (missing
//   fields read as zero);
// - a block uses no more entries than its payload carries and never writes
//   outside the record (4 channels x 131072 samples, 80 track points,
//   80 club points);
// - a coefficient scale below 1 is taken as 1.
#pragma once

#include <cstdint>

#include "sportdevice/radar_protocol.h"
#include "sportdevice/radar_records.h"

namespace sd::kelbry {

inline constexpr int kSampleChannels = 4;
inline constexpr int kSamplesPerBlock = 120;
inline constexpr int kPrcPoints = 80;
inline constexpr int kPrcPointsPerBlock = 8;
inline constexpr int kClubPoints = 80;

// MSG_DIST_RESULTS into Shot (every field written). HittingLocation is the
// last location given to SetHittingLocation, for ScreenStrikePos.
void decode_shot(TFlightResults& Shot, const TRadarMessage& Message, const T3DPoint& HittingLocation);

// MSG_SAMPLE_INFO into the 27 header fields shared by TSampleInfo and TPrcInfo.
void decode_sample_info(TPrcInfoHeader& Header, const TRadarMessage& Message);
void decode_sample_info(TSampleInfo& Info, const TRadarMessage& Message);
void decode_sample_info(TPrcInfo& Info, const TRadarMessage& Message);

// Where a block landed; filled whenever the block's own header was read.
struct BlockPlace {
  std::int32_t channel = 0;  // samples only
  std::int32_t first = 0;    // first sample index, first track point or club point number
  std::int32_t count = 0;    // entries stored
};

// Answer to MSG_GET_SAMPLE_DATA. Used only when channel < 4, count <= 120
// and offset + count <= 131072; the count is limited to the samples the
// payload carries. False (nothing written) when refused.
bool decode_sample_block(TSampleInfo& Info, const TRadarMessage& Message, BlockPlace& Place);

// Answer to MSG_GET_PRC: first point at byte 1, count at byte 2. Used only
// when first <= 79, count <= 8 and first + count <= 80; the count is limited
// to the points the payload carries. False (nothing written) when refused.
bool decode_prc_block(TPrcInfo& Info, const TRadarMessage& Message, BlockPlace& Place);

// Answer to MSG_CLUB_RESULTS into the summary of Info (points untouched);
// NumClubPrcPoints at most 80.
void decode_club_info(TClubPrcInfo& Info, const TRadarMessage& Message);

// Answer to MSG_CLUB_PRC: one point stored at its number. False (nothing
// written) when the number is 80 or more.
bool decode_club_point(TClubPrcInfo& Info, const TRadarMessage& Message, BlockPlace& Place);

// Answer to MSG_DSP_INFO into Info (DllVersion is the caller's).
void decode_device_info(TKelbryInfo& Info, const TRadarMessage& Message);

}  // namespace sd::kelbry
