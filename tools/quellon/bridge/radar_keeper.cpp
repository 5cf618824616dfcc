/*
 * Runs a loop on its own thread that moves the radar between closed, open and armed, and reports
 * each change through a callback. Library callbacks only set flags under the mutex and wake the
 * loop, which consumes them in wait() and makes the radar requests itself. start() launches the
 * thread and stop() ends and joins it; the destructor calls stop() as well.
 */
#include "radar_keeper.h"

#include <algorithm>

namespace quellon_tool::bridge {

namespace {

using Clock = std::chrono::steady_clock;

// Unanswered requests in a row after which the link counts as lost (a link
// that does not report its loss answers nothing).
constexpr int kSilentRequestsForLoss = 2;

}  // namespace

RadarKeeper::RadarKeeper(TQuellonHandle radar, Reopen reopen, Report report, Timing timing)
    : radar_(radar), reopen_(std::move(reopen)), report_(std::move(report)), timing_(timing) {}

RadarKeeper::~RadarKeeper() { stop(); }

void RadarKeeper::start(bool link_open) {
  thread_ = std::thread([this, link_open] { run(link_open); });
}

// May be called again, since a joined thread is no longer joinable. It must not be called from the
// report or reopen callback: those run on the keeper's thread, which cannot join itself.
void RadarKeeper::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RadarKeeper::shot_arrived() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    shot_ = true;
    ready_ = false;  // not armed until re-armed
  }
  cv_.notify_all();
}

void RadarKeeper::link_lost() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    lost_ = true;
    ready_ = false;
  }
  cv_.notify_all();
}

bool RadarKeeper::ready() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ready_;
}

void RadarKeeper::set_ready(bool ready, const std::string& event) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ready_ = ready;
  }
  // Called after the lock is released, so the callback may itself call ready().
  report_(ready, event);
}

bool RadarKeeper::connection_gone(int32_t err) const { return err == errTxFail || err == errPortNotOpened; }

// Stop wins over a loss, and a loss over a shot. A loss also clears the shot flag, because
// reopening ends in arming anyway. `stop_` is never cleared, so each later wait returns Stop at
// once.
RadarKeeper::Wake RadarKeeper::wait(Clock::time_point until) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait_until(lock, until, [&] { return stop_ || shot_ || lost_; });
  if (stop_) return Wake::Stop;
  if (lost_) {
    lost_ = false;
    shot_ = false;
    return Wake::Lost;
  }
  if (shot_) {
    shot_ = false;
    return Wake::Shot;
  }
  return Wake::Time;
}

// The thread holds no lock of its own while it calls the library: the
// library's callbacks take that lock on the reader thread.
void RadarKeeper::run(bool link_open) {
  bool open = link_open;
  bool ever_open = link_open;
  bool armed = false;
  bool rearm = false;  // arming again after a shot: nothing worth telling
  int silent = 0;
  auto pause = timing_.first_reconnect_pause;
  auto next_try = Clock::now();
  auto lose = [&](const std::string& why) {
    open = false;
    armed = false;
    rearm = false;
    silent = 0;
    // The first attempt to reopen comes at once; the pause applies only after an attempt has
    // failed.
    next_try = Clock::now();
    pause = timing_.first_reconnect_pause;
    CloseComms(radar_);
    set_ready(false, "radar link lost (" + why + "); reconnecting");
  };
  for (;;) {
    if (!open) {
      const Wake w = wait(next_try);
      if (w == Wake::Stop) return;
      if (Clock::now() < next_try) continue;  // an old shot or loss flag, nothing to do yet
      std::string why;
      if (!reopen_(why)) {
        // The pause still has its first value only on the first failure after a loss, so by
        // default a long outage gives one message, not one per attempt. The default pauses run
        // 250, 500, 1000, 2000, 4000 and then 5000 ms.
        if (ever_open && pause == timing_.first_reconnect_pause)
          report_(false, "radar not reachable yet (" + why + ")");
        next_try = Clock::now() + pause;
        pause = std::min(pause * 2, timing_.max_reconnect_pause);
        continue;
      }
      open = true;
      report_(false, ever_open ? "radar link open again" : "radar link open");
      ever_open = true;
    }
    if (!armed) {
      int32_t err = errZero;
      if (Arm(radar_, 0, &err)) {
        armed = true;
        silent = 0;
        set_ready(true, rearm ? "" : "armed");
        rearm = false;
      } else if (connection_gone(err) || ++silent >= kSilentRequestsForLoss) {
        lose(std::string("arming: ") + ErrorText(err));
        continue;
      } else {
        // A shot flag ends this wait early too, which merely brings the next arming attempt
        // forward.
        const Wake w = wait(Clock::now() + timing_.arm_retry);
        if (w == Wake::Stop) break;
        if (w == Wake::Lost) lose("reported by the library");
        continue;
      }
    }
    const Wake w = wait(Clock::now() + timing_.check_interval);
    if (w == Wake::Stop) break;
    if (w == Wake::Lost) {
      lose("reported by the library");
    } else if (w == Wake::Shot) {
      armed = false;  // re-arm at once
      rearm = true;
    } else {
      TRadarState state{};
      int32_t err = errZero;
      if (GetRadarState(radar_, &state, &err)) {
        silent = 0;
        // The link is still up, so only the armed state is dropped and the next pass arms again
        // without reopening.
        if (state.Armed == 0) {
          armed = false;
          set_ready(false, "the radar disarmed itself; arming again");
        }
      } else if (connection_gone(err) || ++silent >= kSilentRequestsForLoss) {
        lose(std::string("state request: ") + ErrorText(err));
      }
    }
  }
  if (open) {
    int32_t err = errZero;
    Disarm(radar_, &err);
  }
}

}  // namespace quellon_tool::bridge
