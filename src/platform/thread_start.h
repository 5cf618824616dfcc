// Starting a thread without exceptions: the link threads must be able to
// undo an open when the system has no thread left to give.
#pragma once

#include <functional>
#include <thread>

namespace sd::platform {

// Starts `body` on a new thread held in `thread` (which must not be joinable).
// False, with nothing started, when the system cannot create the thread.
bool StartThread(std::thread& thread, std::function<void()> body);

}  // namespace sd::platform
