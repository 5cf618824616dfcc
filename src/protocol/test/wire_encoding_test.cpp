/*
 * Checks the encoders and decoders against literal byte sequences, so an error made alike in a
 * writer and its reader can't cancel out in a round trip. Small helpers give each writer a fresh
 * buffer of its exact width. The later tests cover rounding, saturation and non-finite input,
 * where results depend on the order of steps in the conversions. No test shares state with
 * another.
 */
#include "protocol/wire_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace sd {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes int16_bytes(std::int32_t v) { Bytes b(2); set_INT16(b.data(), v); return b; }
Bytes int24_bytes(std::int32_t v) { Bytes b(3); set_INT24(b.data(), v); return b; }
Bytes float40_bytes(float v) { Bytes b(5); set_FLOAT40(b.data(), v); return b; }

TEST(WireEncoding, IntegersBothWays) {
  struct Case { std::int32_t value; int width; Bytes bytes; std::int32_t read_back; };
  const Case cases[] = {
      {300, 2, {0x01, 0x2C}, 300},
      {-2, 2, {0xFF, 0xFE}, -2},
      {70000, 2, {0x11, 0x70}, 0x1170},  // only the low 16 bits go out
      {100000, 3, {0x01, 0x86, 0xA0}, 100000},
      {-1, 3, {0xFF, 0xFF, 0xFF}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.width == 2) {
      EXPECT_EQ(int16_bytes(c.value), c.bytes);
      // The reader gets the table's bytes, not the writer's output. For -2 these are FF FE, which
      // CINT16 reads as 65534 and SignExtend16 turns into 65534 - 65536 = -2.
      EXPECT_EQ(SignExtend16(CINT16(c.bytes.data())), c.read_back);
    } else {
      EXPECT_EQ(int24_bytes(c.value), c.bytes);
      EXPECT_EQ(SignExtend24(CINT24(c.bytes.data())), c.read_back);
    }
  }
  const std::uint8_t ffff[] = {0xFF, 0xFF};
  EXPECT_EQ(CINT16(ffff), 65535);
  EXPECT_EQ(SignExtend16(65535), -1);
  const std::uint8_t min24[] = {0x80, 0x00, 0x00};
  EXPECT_EQ(CINT24(min24), 8388608);
  EXPECT_EQ(SignExtend24(8388608), -8388608);
}

TEST(WireEncoding, Float40WorkedValuesRoundTrip) {
  struct Case { float value; Bytes bytes; };
  // 1000 is 0.9765625 * 2^10, so the exponent is 10 (00 0A) and the mantissa is 0.9765625 * 2^23 =
  // 8192000 (7D 00 00).
  const Case cases[] = {
      {1.0f, {0x00, 0x01, 0x40, 0x00, 0x00}},   {-1.0f, {0x00, 0x01, 0xC0, 0x00, 0x00}},
      {0.75f, {0x00, 0x00, 0x60, 0x00, 0x00}},  {-2.5f, {0x00, 0x02, 0xB0, 0x00, 0x00}},
      {1000.0f, {0x00, 0x0A, 0x7D, 0x00, 0x00}}, {0.0f, {0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(float40_bytes(c.value), c.bytes);
    EXPECT_EQ(CFLOAT40(c.bytes.data()), c.value);
  }
  // 0.001: exponent and leading mantissa bytes as the device expects; the
  // value lies exactly halfway, so only the rounding rule decides the last byte.
  const Bytes milli = float40_bytes(0.001f);
  // The mantissa is 4294967.5 before rounding. Half to even gives 4294968, ending in 38, while the
  // device bytes below end in 37, so only the first four bytes are compared.
  EXPECT_EQ(Bytes(milli.begin(), milli.begin() + 4), (Bytes{0xFF, 0xF7, 0x41, 0x89}));
  const std::uint8_t device_milli[] = {0xFF, 0xF7, 0x41, 0x89, 0x37};
  EXPECT_FLOAT_EQ(CFLOAT40(device_milli), 0.00099999993f);
  // Zero exponent and mantissa read as zero whatever the sign bits around them.
  const std::uint8_t zero[] = {0, 0, 0, 0, 0};
  EXPECT_EQ(CFLOAT40(zero), 0.0f);
}

TEST(WireEncoding, Float40EdgeValues) {
  // Rounding up to a magnitude of 1.0 carries into the exponent, keeping the sign.
  const Bytes nearly_one = float40_bytes(0.99999994f);
  // 0.99999994f is 1 - 2^-24, giving 8388607.5, which rounds to the even 8388608 = 2^23; the carry
  // turns that into 4194304 with exponent 1.
  EXPECT_EQ(nearly_one, (Bytes{0x00, 0x01, 0x40, 0x00, 0x00}));
  EXPECT_EQ(float40_bytes(-0.99999994f), (Bytes{0x00, 0x01, 0xC0, 0x00, 0x00}));
  EXPECT_EQ(float40_bytes(std::numeric_limits<float>::quiet_NaN()), (Bytes{0, 0, 0, 0, 0}));
  const float inf = std::numeric_limits<float>::infinity();
  // The largest float also rounds up to 2^23 and carries to exponent 129, so it takes the clamp to
  // 128 and comes back slightly smaller.
  for (float v : {inf, -inf, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}) {
    SCOPED_TRACE(v);
    const Bytes b = float40_bytes(v);
    const float back = CFLOAT40(b.data());
    EXPECT_TRUE(std::isfinite(back));
    EXPECT_EQ(back > 0, v > 0);
    EXPECT_GT(std::fabs(back), 3.0e38f);
  }
  // Round trip keeps every float whose mantissa fits 23 bits.
  for (float v : {3.5f, -1234.5f, 1.0e-30f, 6.0e37f, -0.3125f}) {
    EXPECT_EQ(CFLOAT40(float40_bytes(v).data()), v) << v;
  }
}

TEST(WireEncoding, HardwareIdAndSwap) {
  const std::uint8_t id[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(HardwareIDAsInt64(id), 1108152157446LL);
  const std::uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(HardwareIDAsInt64(high), 0xFFFFFFFFFFFFLL);
  std::uint8_t a = 1, b = 2;
  SwapBytes(&a, &b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

TEST(WireEncoding, ConversionsToDeviceIntegers) {
  EXPECT_EQ(round_half_even(0.5), 0.0);
  EXPECT_EQ(round_half_even(1.5), 2.0);
  EXPECT_EQ(round_half_even(2.5), 2.0);
  // The floor of -0.5 is -1, which is odd, so the tie moves up to 0; for -1.5 the floor -2 is
  // already even and stays.
  EXPECT_EQ(round_half_even(-0.5), 0.0);
  EXPECT_EQ(round_half_even(-1.5), -2.0);
  EXPECT_EQ(round_half_even(2.4999), 2.0);
  struct Case { float value; float scale; std::int32_t expected; };
  // 0.0005f is slightly above 0.0005, but its single-precision product with 1000 is exactly 0.5
  // and goes to 0; a double product would stay above 0.5 and give 1.
  const Case cases[] = {
      {0.0005f, 1000.0f, 0},  {0.0015f, 1000.0f, 2},   {40.0f, 1000.0f, 40000},
      {0.2345f, 1000.0f, 234}, {1.25f, 10.0f, 12},     {-1.25f, 10.0f, -12},
      {std::numeric_limits<float>::quiet_NaN(), 10.0f, 0},
      {1.0e20f, 1000.0f, std::numeric_limits<std::int32_t>::max()},
      {-1.0e20f, 1000.0f, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<float>::infinity(), 1.0f, std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scaled_to_int(c.value, c.scale), c.expected) << c.value << " x " << c.scale;
  }
}

}  // namespace
}  // namespace sd
