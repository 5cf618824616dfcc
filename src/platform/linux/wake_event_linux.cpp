/*
 * Wakes waiting threads through an eventfd, which poll can watch beside another descriptor; once
 * signalled, it stays signalled.
 */
#include "platform/wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace sd::platform {

WakeEvent::WakeEvent() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent() {
  if (handle_ >= 0) ::close(handle_);
}

void WakeEvent::signal() {
  if (handle_ < 0) return;
  const std::uint64_t one = 1;
  // The counter is never read back, so it stays readable for every later wait.
  [[maybe_unused]] const ssize_t n = ::write(handle_, &one, sizeof one);
}

bool WakeEvent::signalled() const { return wait(0); }

bool WakeEvent::wait(int timeout_ms) const {
  if (handle_ < 0) {
    // Without an eventfd a positive timeout is still slept through, so a loop that waits here
    // keeps its pace; a zero or negative one returns at once.
    if (timeout_ms > 0) {
      pollfd none{};
      ::poll(&none, 0, timeout_ms);
    }
    return false;
  }
  pollfd p{static_cast<int>(handle_), POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace sd::platform
