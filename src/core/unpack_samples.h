// Bit-packed raw samples of the fast sample transfer.
//
// The stream is read least significant bit of each byte first, bytes in
// order; each sample takes the next BitsPerSample bits, the first bit read
// being the most significant of its unsigned value. The value stored is that
// number plus ReferenceLevel, and the samples are stored backwards: the first
// one in the stream goes to UnpackedSamples[NumSamples - 1].
#pragma once

#include <cstdint>

namespace sd {

// Reads exactly ceil(NumSamples * BitsPerSample / 8) bytes of BitStream.
// Does nothing unless 1 <= BitsPerSample <= 24 and NumSamples > 0.
void UnpackSamples(std::int32_t* UnpackedSamples, const std::uint8_t* BitStream, std::int32_t NumSamples,
                   std::int32_t BitsPerSample, std::int32_t ReferenceLevel);

// Bytes a block of NumSamples samples of BitsPerSample bits occupies.
constexpr std::int32_t PackedSampleBytes(std::int32_t NumSamples, std::int32_t BitsPerSample) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(NumSamples) * BitsPerSample + 7) / 8);
}

}  // namespace sd
