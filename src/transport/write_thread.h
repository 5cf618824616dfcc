// The writer half of an open transport, shared by every link kind.
//
// SendMessage queues a copy (at most the link's queue limit) and returns at
// once; the loop sleeps on a condition variable until a message or the stop
// request arrives, encodes the message, writes it under WriteCritSec and
// raises OnMessageSent or OnCommsError under CritSec. WriteBlocking is the
// path of the transport's blocking sends, on the caller's thread, under the
// same write lock. Once the reader has found the link lost (LinkHealth),
// SendMessage and WriteBlocking fail at once and queued messages are dropped
// unsent. Each message written tells the reader's pacer. Locks: CritSec (callbacks) and the queue lock are never
// held while waiting for WriteCritSec by another path; the queue lock is a
// leaf, so a callback of either thread may queue a message.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "protocol/frame_encoder.h"
#include "transport/link.h"
#include "transport/read_pacer.h"
#include "transport/sport_device.h"

namespace sd {

class TWriteThread final {
 public:
  static constexpr int kMaxQueueLength = 5;

  TWriteThread(Link& link, int SDWriteThreadMaxQueueLength, const LinkHealth& health, ReadPacer& pacer);

  void SetOnMessageSent(TMessageSentCallback OnMessageSent);
  void SetOnCommsError(TCommsErrorCallback OnCommsError);
  void SetTag(TransportTag Value);

  // Queues a copy; false when terminated, the link is lost, the queue is full
  // or the record's Size cannot be framed (above 255).
  bool SendMessage(const TRadarMessage* RadarMessage);
  // One whole-frame link write under WriteCritSec; fails (code 0) once the
  // link is lost or released.
  LinkWriteResult WriteBlocking(const std::uint8_t* Data, std::size_t NumBytes);

  // The loop; runs on the writer thread until QuickTerminate.
  void Execute();
  // Wakes the loop and requests termination; queued messages will not be sent.
  void QuickTerminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

  // Marks the link gone for blocking sends still in flight (under WriteCritSec).
  void LinkReleased() { link_released_ = true; }

  // Held around every write to the link, by this thread and by blocking sends.
  std::recursive_mutex WriteCritSec;

 private:
  bool PopMessage(TRadarMessage& out);
  void TxMessage(const TRadarMessage& message);

  Link& link_;
  const int max_queue_;
  const LinkHealth& health_;
  ReadPacer& pacer_;
  bool link_released_ = false;  // guarded by WriteCritSec

  std::recursive_mutex CritSec;  // guards the three fields below and every callback call
  TMessageSentCallback FOnMessageSent = nullptr;
  TCommsErrorCallback FOnCommsError = nullptr;
  TransportTag FTag = 0;

  std::mutex queue_lock_;  // guards the queue and the terminate request
  std::condition_variable DataQueued;
  TRadarMessage queue_[kMaxQueueLength] = {};
  int queue_head_ = 0;
  int queue_count_ = 0;
  std::atomic<bool> terminated_{false};

  FrameEncoder encoder_;
  TRadarMessage current_{};  // the message being written
  TRadarMessage sent_{};     // the copy as encoded, handed to OnMessageSent
};

}  // namespace sd
