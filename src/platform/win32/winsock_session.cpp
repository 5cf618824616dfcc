/*
 * Keeps a count of live sessions under a mutex, so that Winsock is started only at count 0 and
 * cleaned up on the return to 0.
 */
#include "platform/win32/winsock_session.h"

#include <mutex>

#include "platform/win32/windows_api.h"

namespace sd::platform::win32_backend {

namespace {

std::mutex session_lock;
int sessions = 0;  // guarded by session_lock

}  // namespace

WinsockSession::WinsockSession() {
  std::lock_guard guard(session_lock);
  if (sessions == 0) {
    WSADATA data{};
    // Leaving before the count rises keeps started_ false: the destructor then skips its
    // decrement, and the next session tries the startup again.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  }
  ++sessions;
  started_ = true;
}

WinsockSession::~WinsockSession() {
  if (!started_) return;
  std::lock_guard guard(session_lock);
  if (--sessions == 0) WSACleanup();
}

}  // namespace sd::platform::win32_backend
