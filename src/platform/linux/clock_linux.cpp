/*
 * Both clocks come from CLOCK_MONOTONIC; the cast to 32 bits makes the tick count wrap, which
 * ticks_between's unsigned subtraction absorbs.
 */
#include "platform/clock.h"

#include <time.h>

namespace sd::platform {

std::uint64_t performance_counter_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint32_t tick_count_ms() {
  return static_cast<std::uint32_t>(performance_counter_ns() / 1000000u);
}

}  // namespace sd::platform
