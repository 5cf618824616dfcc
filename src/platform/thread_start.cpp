#include "platform/thread_start.h"

#include <system_error>

#include "platform/fault_injection.h"

namespace sd::platform {

bool StartThread(std::thread& thread, std::function<void()> body) {
  if (thread.joinable() || InjectedFailure(Fault::kThreadStart)) return false;
  try {
    thread = std::thread(std::move(body));
    return true;
  } catch (...) {  // no thread left (std::system_error), or no memory for its start
    return false;
  }
}

}  // namespace sd::platform
