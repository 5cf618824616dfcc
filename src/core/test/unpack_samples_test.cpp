// Bit unpacking of the fast sample stream, and agreement with the
// simulator's packer for every width.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/unpack_samples.h"
#include "sim/sample_memory.h"

namespace sd {
namespace {

TEST(UnpackSamples, FourBitExample) {
  const std::uint8_t stream[] = {0x21, 0x43};
  std::array<std::int32_t, 4> out{};
  UnpackSamples(out.data(), stream, 4, 4, -8);
  EXPECT_EQ(out, (std::array<std::int32_t, 4>{-6, 4, -4, 0}));
}

// Bits are taken from the low end of each byte. The three bytes read as 0x800001, whose low 12
// bits are 1 and high 12 bits 2048; adding the reference 100 gives 101 and 2148.
TEST(UnpackSamples, TwelveBitExample) {
  const std::uint8_t stream[] = {0x01, 0x00, 0x80};
  std::array<std::int32_t, 2> out{};
  UnpackSamples(out.data(), stream, 2, 12, 100);
  EXPECT_EQ(out, (std::array<std::int32_t, 2>{101, 2148}));
}

TEST(UnpackSamples, RefusesWidthsOutsideOneToTwentyFour) {
  const std::uint8_t stream[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int bits : {0, 25, -1}) {
    // The sevens must survive: a refused width writes nothing.
    std::array<std::int32_t, 2> out{7, 7};
    UnpackSamples(out.data(), stream, 2, bits, 0);
    EXPECT_EQ(out, (std::array<std::int32_t, 2>{7, 7})) << bits;
  }
}

TEST(UnpackSamples, RoundTripsThePackerAtEveryWidth) {
  for (int bits = 1; bits <= 24; ++bits) {
    // As many samples as fit in 192 bytes: 13 bits give 118, using 1534 of the 1536 bits.
    const int count = 1536 / bits;
    // Centres the range on zero, so 12 bits cover -2048 to 2047.
    const std::int32_t reference = -(1 << (bits - 1));
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    std::uint32_t x = 12345u + static_cast<std::uint32_t>(bits);
    for (auto& v : values) {
      x = x * 1103515245u + 12345u;
      // The low bits of such a generator repeat quickly, so 7 are dropped; the 25 left still fill
      // the widest sample.
      v = reference + static_cast<std::int32_t>((x >> 7) & ((1u << bits) - 1u));
    }
    std::vector<std::uint8_t> packed(192 + 8);
    ASSERT_EQ(sim::pack_samples(values.data(), count, bits, reference, packed.data()), PackedSampleBytes(count, bits));
    ASSERT_LE(PackedSampleBytes(count, bits), 192);
    std::vector<std::int32_t> out(static_cast<std::size_t>(count));
    UnpackSamples(out.data(), packed.data(), count, bits, reference);
    EXPECT_EQ(out, values) << bits << " bits";
  }
}

}  // namespace
}  // namespace sd
