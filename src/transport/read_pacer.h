// How often the reader of a link that cannot wait for its device (the USB
// vendor library offers nothing to wait on) polls it.
//
// Fast (every kFastInterval, 50 µs) while an answer is awaited: from a blocking send
// (a request) until the next complete frame, at most kAnswerWindow; and for
// kAfterActivity after the last byte received or queued message sent. Outside
// those windows the interval doubles at every pass up to kIdleInterval, so an
// idle link wakes about 50 times a second. A send wakes a sleeping reader at
// once. Nothing is lost by the slow idle polls: the device keeps what it sends
// in its bridge until it is read (and resends an unacknowledged result).
//
// Threads: the notifications come from any thread (writer, blocking senders,
// the reader itself); Pause and the frame/byte notifications from the reader.
// A pacer built disabled (links that wait on their device) ignores everything.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sd {

class ReadPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::microseconds kFastInterval{50};
  static constexpr std::chrono::milliseconds kIdleInterval{20};
  static constexpr std::chrono::milliseconds kAnswerWindow{1000};
  static constexpr std::chrono::milliseconds kAfterActivity{3};

  explicit ReadPacer(bool enabled) : enabled_(enabled) {}

  bool enabled() const { return enabled_; }

  // A request went out: poll fast until its answer (the next frame) arrives.
  void RequestSent();
  // A queued message went out (an acknowledgement, a streamed request).
  void MessageSent();
  // The reader took bytes / completed a frame.
  void BytesReceived();
  void FrameReceived();

  // Reader: sleeps the current interval or until a send or Stop; false once stopped.
  bool Pause();
  void Stop();

 private:
  void Wake();

  const bool enabled_;
  std::mutex lock_;
  std::condition_variable woken_;
  Clock::time_point answer_until_{};    // guarded by lock_
  Clock::time_point activity_until_{};  // guarded by lock_
  Clock::duration interval_ = kFastInterval;  // guarded by lock_
  bool kicked_ = false;                 // guarded by lock_
  bool stopped_ = false;                // guarded by lock_
};

}  // namespace sd
