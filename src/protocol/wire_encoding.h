// Big-endian scalar encodings of device payloads (INT16, INT24, FLOAT40) and
// the conversions of physical values to the integers the device expects.
//
// Guarantees: the writers touch exactly 2, 3 or 5 bytes at the given position;
// the readers read exactly 2, 3 or 5. Callers check the payload size first.
#pragma once

#include <cstdint>

namespace sd {

// Writers. Only the low 16 or 24 bits of InVal are written.
void set_INT16(std::uint8_t* OutVal, std::int32_t InVal);
void set_INT24(std::uint8_t* OutVal, std::int32_t InVal);
// Exponent (INT16) then mantissa (INT24) with value = mantissa / 2^23 * 2^exponent.
// NaN is sent as 0, +/-infinity (and anything too large to read back finite) as
// the largest finite FLOAT40 of that sign.
void set_FLOAT40(std::uint8_t* OutVal, float InVal);

// Readers: unsigned values; sign-extend where the field is signed.
std::int32_t CINT16(const std::uint8_t* InVal);
std::int32_t CINT24(const std::uint8_t* InVal);
std::int32_t SignExtend16(std::int32_t InVal);
std::int32_t SignExtend24(std::int32_t InVal);
float CFLOAT40(const std::uint8_t* InVal);

// The 6-byte hardware identifier as one unsigned 48-bit number, first byte most significant.
std::int64_t HardwareIDAsInt64(const std::uint8_t* ID);

void SwapBytes(std::uint8_t* A, std::uint8_t* B);

// Rounds to the nearest integer, halves to the even neighbour, independent of
// the floating-point environment.
double round_half_even(double value);

// Float to 32-bit integer: NaN gives 0, values beyond the range saturate,
// the rest round half to even.
std::int32_t saturating_round(double value);

// A host value times its decimal scale, as the device wants it: the product is
// formed in single precision, then converted with saturating_round.
std::int32_t scaled_to_int(float value, float scale);

}  // namespace sd
