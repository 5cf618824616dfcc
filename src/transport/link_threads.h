// The running half of an open transport: one link, its reader thread and its
// writer thread. Every transport kind owns one LinkThreads and forwards to it.
//
// Start creates the reader thread, then the writer thread, publishes the
// transport as open and only then lets them run, so the first callback
// already finds it open. When a thread cannot be created (or the link's state
// cannot be allocated), Start fails with nothing left running and the link
// released. Once the reader finds the link lost, every send fails at once
// (the transport still reads as open until it is closed). Stop tells both
// threads to stop (from then on no callback is raised), interrupts the link
// (so a peer that stopped reading cannot hold a write), joins the writer, then
// the reader, then releases the link; queued messages are dropped.
//
// Stop (or destruction) from a callback on the transport's own reader or
// writer thread never joins that thread: the threads are told to stop, the
// link is released as soon as both have left their loops, and the threads are
// joined on the next call from another thread (or detached when the owner is
// being destroyed on one of them). The threads keep their own state alive
// until they end, so the owner may go away under them.
//
// All members may be called from any thread, also from the callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "transport/link.h"
#include "transport/sport_device.h"

namespace sd {

struct TransportCallbacks {
  TMessageReceivedCallback OnMessageReceived = nullptr;
  TCommsErrorCallback OnCommsReadError = nullptr;
  TMessageSentCallback OnMessageSent = nullptr;
  TCommsErrorCallback OnCommsWriteError = nullptr;
  TransportTag Tag = 0;
};

class LinkThreads {
 public:
  LinkThreads() = default;
  ~LinkThreads();
  LinkThreads(const LinkThreads&) = delete;
  LinkThreads& operator=(const LinkThreads&) = delete;

  // Takes an opened link and starts both threads with these callbacks (stops a
  // running pair first). False, with the link released, when they cannot start.
  bool Start(std::unique_ptr<Link> link, const TransportCallbacks& callbacks);
  void Stop();
  bool IsOpen();
  // Open, and its reader has found the link lost.
  bool IsLost();

  bool SendMessage(const TRadarMessage* RadarMessage);
  // One whole-frame write under the write lock; empty when not open.
  std::optional<LinkWriteResult> WriteBlocking(const std::uint8_t* Data, std::size_t Count);
  // The link's speed change under the read lock, then the write lock; empty when not open.
  std::optional<bool> SetBaud(int Baud);

  void SetOnMessageReceived(TMessageReceivedCallback OnMessageReceived);
  void SetOnCommsReadError(TCommsErrorCallback OnCommsReadError);
  void SetOnMessageSent(TMessageSentCallback OnMessageSent);
  void SetOnCommsWriteError(TCommsErrorCallback OnCommsWriteError);
  void SetTag(TransportTag Tag);

 private:
  class Session;
  std::shared_ptr<Session> Current();
  void ReapRetired();

  std::mutex lock_;                  // guards the two pointers only; never held while calling out
  std::shared_ptr<Session> active_;  // the open link, null while closed
  std::shared_ptr<Session> retired_; // stopped from its own thread, not yet joined
};

}  // namespace sd
