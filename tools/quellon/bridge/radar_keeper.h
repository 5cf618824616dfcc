// Keeps the radar ready for the next shot, on a thread of its own so that
// requests to the radar never hold up a shot on its way to the simulator:
// arms it, re-arms after each shot, checks now and then that it is still
// armed, and when the link is lost (the library reports it, or requests
// fail) closes it, reopens it with a growing pause and arms again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "quellon.h"

namespace quellon_tool::bridge {

class RadarKeeper {
 public:
  // Closes the radar link and opens it again; false with the reason in `why`.
  using Reopen = std::function<bool(std::string& why)>;
  // Readiness (connected and armed) and what happened, on the keeper's thread;
  // the event is empty for the routine re-arm after a shot.
  using Report = std::function<void(bool ready, const std::string& event)>;

  struct Timing {
    std::chrono::milliseconds check_interval{2000};  // is it still armed?
    std::chrono::milliseconds arm_retry{500};
    std::chrono::milliseconds first_reconnect_pause{250};
    std::chrono::milliseconds max_reconnect_pause{5000};
  };

  RadarKeeper(TQuellonHandle radar, Reopen reopen, Report report, Timing timing);
  ~RadarKeeper();
  RadarKeeper(const RadarKeeper&) = delete;
  RadarKeeper& operator=(const RadarKeeper&) = delete;

  // `link_open` false: the radar was not reachable at start; the keeper
  // opens it as it does after a loss (quietly, the caller said it waits).
  void start(bool link_open = true);
  // Ends the thread; disarms the radar when its link is up.
  void stop();

  // From the library's callbacks (reader thread): they only set flags.
  void shot_arrived();
  void link_lost();

  bool ready() const;

 private:
  enum class Wake { Stop, Shot, Lost, Time };
  void run(bool link_open);
  Wake wait(std::chrono::steady_clock::time_point until);
  void set_ready(bool ready, const std::string& event);
  bool connection_gone(int32_t err) const;

  const TQuellonHandle radar_;
  const Reopen reopen_;
  const Report report_;
  const Timing timing_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool shot_ = false;
  bool lost_ = false;
  bool ready_ = false;
  std::thread thread_;
};

}  // namespace quellon_tool::bridge
