#include "core/unpack_samples.h"

#include <array>

namespace sd {
namespace {

// Each byte with its bit order reversed: the stream then reads most
// significant bit first, so whole samples come off an accumulator.
constexpr std::array<std::uint8_t, 256> MakeReversed() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if ((b >> bit) & 1u) r |= 0x80u >> bit;
    table[b] = static_cast<std::uint8_t>(r);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kReversed = MakeReversed();

}  // namespace

void UnpackSamples(std::int32_t* UnpackedSamples, const std::uint8_t* BitStream, std::int32_t NumSamples,
                   std::int32_t BitsPerSample, std::int32_t ReferenceLevel) {
  if (BitsPerSample < 1 || BitsPerSample > 24 || NumSamples <= 0) return;
  const std::uint32_t Mask = (1u << BitsPerSample) - 1u;
  std::uint64_t Bits = 0;  // only the low `Held` bits are pending
  int Held = 0;
  const std::uint8_t* Next = BitStream;
  for (std::int32_t i = NumSamples - 1; i >= 0; --i) {
    while (Held < BitsPerSample) {
      Bits = (Bits << 8) | kReversed[*Next++];
      Held += 8;
    }
    Held -= BitsPerSample;
    const auto Value = static_cast<std::uint32_t>(Bits >> Held) & Mask;
    UnpackedSamples[i] = static_cast<std::int32_t>(Value) + ReferenceLevel;
  }
}

}  // namespace sd
