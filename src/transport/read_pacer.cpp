/*
 * Keeps two deadlines and one sleep length under a single mutex. Notifications move the deadlines,
 * and Pause compares them with the clock to choose how long the reader sleeps next. Sends and Stop
 * cut a sleep short; received bytes and frames need not, as the reader reporting them is awake.
 */
#include "transport/read_pacer.h"

#include <algorithm>

namespace sd {

void ReadPacer::Wake() {
  kicked_ = true;
  woken_.notify_one();
}

void ReadPacer::RequestSent() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(lock_);
  answer_until_ = Clock::now() + kAnswerWindow;
  Wake();
}

void ReadPacer::MessageSent() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(lock_);
  activity_until_ = std::max(activity_until_, Clock::now() + kAfterActivity);
  Wake();
}

void ReadPacer::BytesReceived() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(lock_);
  activity_until_ = std::max(activity_until_, Clock::now() + kAfterActivity);
}

void ReadPacer::FrameReceived() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(lock_);
  answer_until_ = Clock::time_point{};
}

bool ReadPacer::Pause() {
  std::unique_lock<std::mutex> lock(lock_);
  if (stopped_) return false;
  const Clock::time_point now = Clock::now();
  if (now < answer_until_ || now < activity_until_) {
    interval_ = kFastInterval;
  } else {
    // From 50 µs the idle sleeps run 100, 200, 400 µs and so on to 12.8 ms, then 25.6 ms is capped
    // at 20 ms.
    interval_ = std::min<Clock::duration>(interval_ * 2, kIdleInterval);
  }
  woken_.wait_for(lock, interval_, [this] { return kicked_ || stopped_; });
  if (kicked_) interval_ = kFastInterval;
  // Cleared only after the wait, so a send that came before the reader slept ends that sleep at
  // once.
  kicked_ = false;
  return !stopped_;
}

void ReadPacer::Stop() {
  std::lock_guard<std::mutex> lock(lock_);
  stopped_ = true;
  woken_.notify_all();
}

}  // namespace sd
