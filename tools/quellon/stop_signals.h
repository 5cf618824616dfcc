// Ctrl-C and SIGTERM for the tool. The signals are blocked in every thread
// (the library's threads inherit the mask) and taken by one watcher thread,
// which sets the stop flag, wakes waiters and aborts a running transfer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "quellon.h"

namespace quellon_tool {

class StopSignals {
 public:
  // Call before any other thread starts.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool stopped() const;
  // The instance to abort (SetAbort) when a signal arrives; 0 for none.
  void set_abort_handle(TQuellonHandle handle);

  // Wakes wait_until() from another thread (a shot arrived).
  void notify();
  // Stops as a signal would (standard output closed, for example).
  void request_stop();
  // Waits until `ready()` holds, a stop signal arrives or `deadline` passes.
  template <typename Ready>
  void wait_until(std::chrono::steady_clock::time_point deadline, Ready ready) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_until(lock, deadline, [&] { return stopped_ || ready(); });
  }
  std::mutex& mutex() { return mu_; }

 private:
  void watch();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  bool ending_ = false;
  TQuellonHandle abort_handle_ = 0;
  std::thread watcher_;
};

}  // namespace quellon_tool
