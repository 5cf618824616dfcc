/*
 * Splits and joins integers byte by byte with shifts, so the results don't depend on the byte
 * order of the host. The FLOAT40 pair is built on the integer routines: the exponent takes the
 * first two bytes and the mantissa the next three. The integer readers return raw non-negative
 * values and leave the sign to a separate step. One rounding routine serves both the mantissa and
 * the conversion of scaled values to device integers.
 */
#include "protocol/wire_encoding.h"

#include <cmath>
#include <limits>

namespace sd {

void set_INT16(std::uint8_t* OutVal, std::int32_t InVal) {
  // Conversion to unsigned wraps modulo 2^32, so negative values keep their two's complement bits
  // and the shifts bring in zeros.
  const auto v = static_cast<std::uint32_t>(InVal);
  OutVal[0] = static_cast<std::uint8_t>(v >> 8);
  OutVal[1] = static_cast<std::uint8_t>(v);
}

void set_INT24(std::uint8_t* OutVal, std::int32_t InVal) {
  const auto v = static_cast<std::uint32_t>(InVal);
  OutVal[0] = static_cast<std::uint8_t>(v >> 16);
  OutVal[1] = static_cast<std::uint8_t>(v >> 8);
  OutVal[2] = static_cast<std::uint8_t>(v);
}

namespace {
constexpr std::int32_t kMantissaOne = 1 << 23;         // mantissa of magnitude 1.0
constexpr std::int32_t kMantissaMax = kMantissaOne - 1;  // largest magnitude that fits
constexpr int kExponentOfLargestFinite = 128;            // 0x7FFFFF * 2^(128-23) < FLT_MAX
}  // namespace

void set_FLOAT40(std::uint8_t* OutVal, float InVal) {
  std::int32_t exponent = 0;
  std::int32_t mantissa = 0;
  if (std::isnan(InVal)) {
    // both zero
  } else if (std::isinf(InVal)) {
    exponent = kExponentOfLargestFinite;
    mantissa = InVal < 0 ? -kMantissaMax : kMantissaMax;
  } else if (InVal != 0.0f) {
    int e = 0;
    const double fraction = std::frexp(static_cast<double>(InVal), &e);  // 0.5 <= |fraction| < 1
    // The product is exact in double, so this is the only rounding. For -2.5, fraction is -0.625
    // and e is 2, giving m = -5242880, sent as B0 00 00.
    auto m = static_cast<std::int32_t>(round_half_even(fraction * kMantissaOne));
    if (m >= kMantissaOne || m <= -kMantissaOne) {
      // Rounded up to a magnitude of 1.0: carry into the exponent instead of
      // overflowing the 24-bit field (which would flip the sign).
      m = m > 0 ? kMantissaOne / 2 : -kMantissaOne / 2;
      ++e;
    }
    // Must follow the carry, which can lift e from 128 to 129, as it does for the largest float.
    if (e > kExponentOfLargestFinite) {
      // Would read back as infinity.
      e = kExponentOfLargestFinite;
      m = m > 0 ? kMantissaMax : -kMantissaMax;
    }
    exponent = e;
    mantissa = m;
  }
  set_INT16(OutVal, exponent);
  set_INT24(OutVal + 2, mantissa);
}

std::int32_t CINT16(const std::uint8_t* InVal) { return (InVal[0] << 8) | InVal[1]; }

std::int32_t CINT24(const std::uint8_t* InVal) {
  return (InVal[0] << 16) | (InVal[1] << 8) | InVal[2];
}

// Expects a value from 0 to 65535, since higher bits aren't masked off.
std::int32_t SignExtend16(std::int32_t InVal) { return (InVal & 0x8000) ? InVal - 65536 : InVal; }

std::int32_t SignExtend24(std::int32_t InVal) {
  return (InVal & 0x800000) ? InVal - 16777216 : InVal;
}

float CFLOAT40(const std::uint8_t* InVal) {
  const int exponent = SignExtend16(CINT16(InVal));
  const std::int32_t mantissa = SignExtend24(CINT24(InVal + 2));
  // Exact in long double; one rounding to single precision.
  const long double value = std::ldexp(static_cast<long double>(mantissa), exponent - 23);
  return static_cast<float>(value);
}

std::int64_t HardwareIDAsInt64(const std::uint8_t* ID) {
  std::uint64_t v = 0;
  for (int i = 0; i < 6; ++i) v = (v << 8) | ID[i];
  return static_cast<std::int64_t>(v);
}

void SwapBytes(std::uint8_t* A, std::uint8_t* B) {
  const std::uint8_t t = *A;
  *A = *B;
  *B = t;
}

double round_half_even(double value) {
  // Infinity minus its own floor would be NaN and fail both comparisons below.
  if (!std::isfinite(value)) return value;
  const double lower = std::floor(value);
  const double diff = value - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::int32_t saturating_round(double value) {
  // NaN compares false with both limits and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const double r = round_half_even(value);
  // Both limits are exact in double, and they are tested before the cast because converting an
  // out-of-range value is undefined.
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::int32_t scaled_to_int(float value, float scale) {
  const float product = value * scale;  // single precision on purpose
  return saturating_round(static_cast<double>(product));
}

}  // namespace sd
