#include "platform/linux/descriptor_wait.h"

#include <poll.h>

#include <cerrno>

#include "platform/clock.h"

namespace sd::platform::linux_backend {

IoReadiness wait_descriptor(int fd, short events, const WakeEvent* wake, int timeout_ms) {
  pollfd p[2] = {{fd, events, 0}, {wake != nullptr ? static_cast<int>(wake->native_handle()) : -1, POLLIN, 0}};
  const nfds_t count = (wake != nullptr && wake->valid()) ? 2 : 1;
  for (;;) {
    const int r = ::poll(p, count, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return IoReadiness::kReady;  // let the read or write itself report the failure
    if (r == 0) return IoReadiness::kTimedOut;
    if (count == 2 && (p[1].revents & POLLIN) != 0) return IoReadiness::kWoken;
    return IoReadiness::kReady;
  }
}

int ms_until(std::uint64_t deadline_ns) {
  const std::uint64_t now = performance_counter_ns();
  if (now >= deadline_ns) return 0;
  // Round up so a wait never ends just short of the deadline.
  return static_cast<int>((deadline_ns - now + 999999u) / 1000000u);
}

std::uint64_t write_deadline_ns(std::uint64_t count) {
  return performance_counter_ns() + (count + 25u) * 1000000u;
}

}  // namespace sd::platform::linux_backend
