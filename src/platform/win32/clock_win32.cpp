#include "platform/clock.h"

#include "platform/win32/windows_api.h"

namespace sd::platform {

namespace {

std::uint64_t counter_frequency() {
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);  // never fails on XP and later
    return static_cast<std::uint64_t>(f.QuadPart);
  }();
  return frequency;
}

}  // namespace

std::uint64_t performance_counter_ns() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::uint64_t ticks = static_cast<std::uint64_t>(now.QuadPart);
  const std::uint64_t f = counter_frequency();
  // Whole seconds and the rest apart, so the product cannot overflow.
  return (ticks / f) * 1000000000u + (ticks % f) * 1000000000u / f;
}

std::uint32_t tick_count_ms() { return static_cast<std::uint32_t>(performance_counter_ns() / 1000000u); }

}  // namespace sd::platform
