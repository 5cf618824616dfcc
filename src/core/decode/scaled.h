// Fixed-point device integers to host floats: the integer over its decimal
// scale, computed in double and rounded once to single precision.
#pragma once

#include <cstdint>

namespace sd {

inline float Scaled(std::int32_t value, double scale) {
  return static_cast<float>(static_cast<double>(value) / scale);
}

// A coefficient scale from the device: values below 1 (0 included) are taken
// as 1, so a missing scale leaves coefficients unscaled instead of dividing
// by zero.
inline double CoefScale(std::int32_t raw) { return raw < 1 ? 1.0 : static_cast<double>(raw); }

}  // namespace sd
