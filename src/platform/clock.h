// Monotonic clocks: a nanosecond performance counter and the 32-bit millisecond
// tick count derived from it (compare ticks with wrap-safe differences only).
#pragma once

#include <cstdint>

namespace sd::platform {

// Nanoseconds since an arbitrary fixed point; never goes backwards.
std::uint64_t performance_counter_ns();

// Milliseconds since an arbitrary fixed point, wrapping at 2^32.
std::uint32_t tick_count_ms();

// Milliseconds from `earlier` to `later`, correct across one wrap of the counter.
inline std::uint32_t ticks_between(std::uint32_t earlier, std::uint32_t later) {
  return later - earlier;
}

}  // namespace sd::platform
