// A manual-reset event: stays signalled until reset; timed waits on the
// steady clock that loop over spurious wake-ups.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sd {

class TManualResetEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      signalled_ = true;
    }
    cv_.notify_all();
  }

  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }

  // True when the event is (or becomes) signalled within Timeout.
  bool WaitFor(std::chrono::milliseconds Timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_until(lock, std::chrono::steady_clock::now() + Timeout, [this] { return signalled_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace sd
