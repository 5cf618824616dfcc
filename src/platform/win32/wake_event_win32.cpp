/*
 * Wraps a manual-reset event stored as an integer handle. After signal, each wait returns true at
 * once, since no method here resets the event.
 */
#include "platform/wake_event.h"

#include "platform/win32/windows_api.h"

namespace sd::platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

WakeEvent::WakeEvent() {
  // Manual reset: once signalled it stays signalled for every later wait.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event != nullptr) handle_ = reinterpret_cast<std::intptr_t>(event);
}

WakeEvent::~WakeEvent() {
  if (valid()) CloseHandle(as_handle(handle_));
}

void WakeEvent::signal() {
  if (valid()) SetEvent(as_handle(handle_));
}

bool WakeEvent::signalled() const { return wait(0); }

bool WakeEvent::wait(int timeout_ms) const {
  const DWORD limit = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  if (!valid()) {
    // Without an event the call still uses up the requested time, so a caller polling in a loop
    // does not spin. A negative timeout returns false at once.
    if (timeout_ms > 0) Sleep(limit);
    return false;
  }
  return WaitForSingleObject(as_handle(handle_), limit) == WAIT_OBJECT_0;
}

}  // namespace sd::platform
