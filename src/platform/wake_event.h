// A stop request that a thread can wait on together with a link descriptor.
//
// Once signalled it stays signalled (it is made for one stop per thread life).
// signal() may be called from any thread, also from a signal-free context;
// waits never wake on their own except at their time limit.
#pragma once

#include <cstdint>

namespace sd::platform {

// OS objects (descriptors, handles, sockets) are held as pointer-sized values;
// this one stands for none on every backend.
inline constexpr std::intptr_t kNoNativeHandle = -1;

class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // False when the system could not create the event (then waits only time out).
  bool valid() const { return handle_ != kNoNativeHandle; }

  void signal();
  bool signalled() const;

  // Waits at most timeout_ms (negative: without limit) for the signal; true when signalled.
  bool wait(int timeout_ms) const;

  // The descriptor or handle the backend waits on; for the platform's own use.
  std::intptr_t native_handle() const { return handle_; }

 private:
  std::intptr_t handle_ = kNoNativeHandle;
};

// Outcome of waiting for a link to become readable.
enum class IoReadiness {
  kReady,     // data, end of stream, hang-up or an error is waiting: read now
  kWoken,     // the stop request was signalled
  kTimedOut,  // the time limit passed
};

}  // namespace sd::platform
