/*
 * Carries messages from a small ring buffer to the link, one at a time, and reports each outcome
 * through a callback. Three locks split the state: queue_lock_ covers the ring, WriteCritSec the
 * link and CritSec the callbacks. Execute alternates PopMessage and TxMessage until QuickTerminate
 * sets the flag that both check.
 */
#include "transport/write_thread.h"

#include <algorithm>
#include <cstring>

namespace sd {

// The limit is clamped to the ring's size: 0 becomes 1, and 8 becomes 5.
TWriteThread::TWriteThread(Link& link, int SDWriteThreadMaxQueueLength, const LinkHealth& health,
                           ReadPacer& pacer)
    : link_(link),
      max_queue_(std::clamp(SDWriteThreadMaxQueueLength, 1, kMaxQueueLength)),
      health_(health),
      pacer_(pacer) {}

// Callbacks run under the same lock, so after this returns no other thread is still inside the old
// one. The lock is recursive, so a callback may call the setter itself.
void TWriteThread::SetOnMessageSent(TMessageSentCallback OnMessageSent) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  FOnMessageSent = OnMessageSent;
}

void TWriteThread::SetOnCommsError(TCommsErrorCallback OnCommsError) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  FOnCommsError = OnCommsError;
}

void TWriteThread::SetTag(TransportTag Value) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  FTag = Value;
}

bool TWriteThread::SendMessage(const TRadarMessage* RadarMessage) {
  if (RadarMessage == nullptr || RadarMessage->Size > FrameEncoder::kMaxPayload || health_.Lost()) return false;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    if (Terminated() || queue_count_ >= max_queue_) return false;
    // The free slot follows the last queued message and wraps: with head 4 and one message queued,
    // (4 + 1) % 5 gives slot 0.
    std::memcpy(&queue_[(queue_head_ + queue_count_) % kMaxQueueLength], RadarMessage, sizeof(TRadarMessage));
    ++queue_count_;
  }
  DataQueued.notify_one();
  return true;
}

LinkWriteResult TWriteThread::WriteBlocking(const std::uint8_t* Data, std::size_t NumBytes) {
  std::lock_guard<std::recursive_mutex> lock(WriteCritSec);
  if (link_released_ || health_.Lost()) return {false, 0};
  return link_.write(Data, NumBytes);
}

void TWriteThread::QuickTerminate() {
  {
    // Setting the flag under the lock keeps the loop from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard<std::mutex> lock(queue_lock_);
    terminated_.store(true, std::memory_order_release);
    queue_count_ = 0;  // queued copies are dropped unsent
  }
  DataQueued.notify_all();
}

bool TWriteThread::PopMessage(TRadarMessage& out) {
  std::unique_lock<std::mutex> lock(queue_lock_);
  DataQueued.wait(lock, [this] { return Terminated() || queue_count_ > 0; });
  // Termination wins over a message that is still queued.
  if (Terminated()) return false;
  std::memcpy(&out, &queue_[queue_head_], sizeof(TRadarMessage));
  queue_head_ = (queue_head_ + 1) % kMaxQueueLength;
  --queue_count_;
  return true;
}

void TWriteThread::TxMessage(const TRadarMessage& message) {
  LinkWriteResult result;
  if (encoder_.TxMessage(message, &sent_)) {
    std::lock_guard<std::recursive_mutex> lock(WriteCritSec);
    // Closing, or the link is lost (already reported): the message goes unsent.
    if (Terminated() || link_released_ || health_.Lost()) return;
    result = link_.write(encoder_.data(), static_cast<std::size_t>(encoder_.size()));
  }
  if (result.ok) pacer_.MessageSent();
  // The write lock was released at the end of the block above, so a slow callback does not hold up
  // blocking sends.
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  // A stop requested during the write suppresses the callback, even if the message went out.
  if (Terminated()) return;
  if (result.ok) {
    if (FOnMessageSent != nullptr) FOnMessageSent(&sent_, FTag);
  } else if (FOnCommsError != nullptr) {
    FOnCommsError(result.code, FTag);
  }
}

void TWriteThread::Execute() {
  while (PopMessage(current_)) TxMessage(current_);
}

}  // namespace sd
