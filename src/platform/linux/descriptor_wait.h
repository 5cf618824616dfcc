// Linux backend helpers: waits on one descriptor and, optionally, a stop request.
#pragma once

#include <cstdint>

#include "platform/wake_event.h"

namespace sd::platform::linux_backend {

// Waits at most timeout_ms (negative: without limit) until `fd` reports one of
// `events`, a hang-up or an error (kReady), or `wake` is signalled (kWoken).
IoReadiness wait_descriptor(int fd, short events, const WakeEvent* wake, int timeout_ms);

// Milliseconds left until `deadline_ns` on the monotonic clock, at least 0.
int ms_until(std::uint64_t deadline_ns);

// Deadline of a write of `count` bytes: 1 ms per byte plus 25 ms from now.
std::uint64_t write_deadline_ns(std::uint64_t count);

}  // namespace sd::platform::linux_backend
