// Field-level pieces of the ball track and raw sample payloads, with their
// limits as parameters so that a decoder for an older record layout (other
// array sizes, other block sizes) can reuse them.
#pragma once

#include <cstdint>

#include "core/decode/payload_reader.h"
#include "sportdevice/radar_records.h"

namespace sd {

// ---- Track header (tDSPSampleInfo) ------------------------------------------

// Fills every header field of Header (TPrcInfoHeader, TPrcInfo or TSampleInfo).
void DecodeTrackHeader(const PayloadReader& payload, TPrcInfoHeader& Header);
void DecodeTrackHeader(const PayloadReader& payload, TPrcInfo& Header);
void DecodeTrackHeader(const PayloadReader& payload, TSampleInfo& Header);

// ---- Track points (tDSPPrcData / tDSPPrcPoint) --------------------------------

inline constexpr std::size_t kPrcBlockHeaderBytes = 3;
inline constexpr std::size_t kPrcPointBytes = 23;

struct TTrackLimits {
  std::int32_t MaxPoints;       // points in the destination array
  std::int32_t MaxBlockPoints;  // points one block may declare
};
inline constexpr TTrackLimits kTrackLimits{MAX_PRC_POINTS, MAX_PRC_BLOCKS};

struct TPrcBlockHeader {
  std::int32_t First;     // the block's own first point index
  std::int32_t Declared;  // the count byte
  std::int32_t Held;      // min(Declared, point records the payload holds)
};
TPrcBlockHeader ReadPrcBlockHeader(const PayloadReader& payload);

// True when Declared is within the block limit and [first, first + Held)
// lies inside the destination array (ending exactly at its end included).
bool PrcBlockFits(std::int64_t first, const TPrcBlockHeader& block, const TTrackLimits& limits);

// One point record. Previous (may be null) is the point stored just before
// this one: when the raw sequence value is below Previous->n, 65536 is added
// once (the device's 16-bit counter wrapped).
void DecodePrcPoint(const PayloadReader& record, TPrcPoint& Point, const TPrcPoint* Previous);

// Point record i of a block (offset 3 + 23 i).
inline PayloadReader PrcPointRecord(const PayloadReader& payload, std::int32_t i) {
  return payload.From(kPrcBlockHeaderBytes + kPrcPointBytes * static_cast<std::size_t>(i));
}

// ---- Raw samples (tDSPSampleData) -------------------------------------------------

inline constexpr std::size_t kSampleBlockHeaderBytes = 6;

struct TSampleLimits {
  std::int32_t Channels;         // channels of the destination
  std::int32_t MaxBlockSamples;  // samples one block may declare
  std::int32_t MaxSamples;       // samples per channel of the destination
};
inline constexpr TSampleLimits kSampleLimits{MAX_CHANNELS, MAX_SAMPLE_BLOCK_SIZE, MAX_SAMPLES};

struct TSampleBlock {
  std::int32_t Channel;
  std::int32_t Offset;    // first sample index
  std::int32_t Declared;  // the Size field
  std::int32_t Held;      // min(Declared, samples the payload holds)
};
TSampleBlock ReadSampleBlock(const PayloadReader& payload);

// True when the channel exists, Declared is within the block limit and
// Offset + Held <= MaxSamples.
bool SampleBlockFits(const TSampleBlock& block, const TSampleLimits& limits);

// Stores the Held samples of a fitting block into ChannelSamples[Offset...].
void CopySamples(const PayloadReader& payload, const TSampleBlock& block, std::int32_t* ChannelSamples);

}  // namespace sd
