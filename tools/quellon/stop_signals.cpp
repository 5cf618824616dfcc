/*
 * Turns signals into a stop flag that other threads can poll or wait for. The constructor blocks
 * the signals and starts the watcher; watch() takes them one by one with sigwait(). The flags and
 * the abort handle are guarded by mu_, and the destructor ends the watcher and joins it.
 */
#include "stop_signals.h"

#include <pthread.h>
#include <signal.h>

namespace quellon_tool {

namespace {

// SIGUSR1 only ends the watcher when the tool exits.
sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = watched_signals();
  // Blocked before the watcher starts, so it inherits the mask; sigwait() needs the signals
  // blocked.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
  }
  // ending_ is already set, so the woken watcher returns instead of waiting again.
  pthread_kill(watcher_.native_handle(), SIGUSR1);
  watcher_.join();
}

void StopSignals::watch() {
  const sigset_t set = watched_signals();
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    std::unique_lock<std::mutex> lock(mu_);
    if (ending_) return;
    if (sig == SIGUSR1) continue;
    stopped_ = true;
    // Copied under the lock so that SetAbort() runs without holding mu_.
    const TQuellonHandle handle = abort_handle_;
    lock.unlock();
    cv_.notify_all();
    if (handle != 0) SetAbort(handle);  // a long transfer on the main thread ends with errAbort
  }
}

bool StopSignals::stopped() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stopped_;
}

void StopSignals::set_abort_handle(TQuellonHandle handle) {
  std::lock_guard<std::mutex> lock(mu_);
  abort_handle_ = handle;
}

void StopSignals::request_stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
  }
  cv_.notify_all();
}

// Passing through the lock waits for a waiter that has tested ready() but is not asleep yet;
// otherwise it could miss this wake-up.
void StopSignals::notify() {
  { std::lock_guard<std::mutex> lock(mu_); }
  cv_.notify_all();
}

}  // namespace quellon_tool
