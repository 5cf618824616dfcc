// The reader half of an open transport, shared by every link kind.
//
// Its loop waits until the link is readable or a stop is requested (an idle
// open link costs no wake-ups), reads under ReadCritSec, feeds the bytes to the
// frame parser and raises OnMessageReceived / OnCommsError under CritSec.
// A link that cannot wait for its device is polled at the pace of its
// ReadPacer. After a failed read or a pass that found nothing it pauses 1 ms
// (or until stopped). A lost link (LinkReadResult::lost) is marked in the
// shared LinkHealth, its loss reported once, and the loop then only waits for
// its stop request. No callback is raised once termination has been requested.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/wake_event.h"
#include "protocol/frame_parser.h"
#include "transport/link.h"
#include "transport/read_pacer.h"
#include "transport/sport_device.h"

namespace sd {

class TReadThread final : private FrameSink {
 public:
  static constexpr int SDReadThreadSleepMS = 1;

  TReadThread(Link& link, LinkHealth& health, ReadPacer& pacer);

  void SetOnMessageReceived(TMessageReceivedCallback OnMessageReceived);
  void SetOnCommsError(TCommsErrorCallback OnCommsError);
  void SetTag(TransportTag Value);
  // Calls OnCommsError(ErrorCode, Tag) under CritSec when set and not terminated.
  void CommsError(std::int32_t ErrorCode);

  // The loop; runs on the reader thread until Terminate.
  void Execute();
  void Terminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

  // Held around every read from the link; SetBaud takes it before the write lock.
  std::recursive_mutex ReadCritSec;

 private:
  void frame_received(const TRadarMessage& message) override;
  void framing_error(int code) override;

  Link& link_;
  LinkHealth& health_;
  ReadPacer& pacer_;
  std::recursive_mutex CritSec;  // guards the three fields below and every callback call
  TMessageReceivedCallback FOnMessageReceived = nullptr;
  TCommsErrorCallback FOnCommsError = nullptr;
  TransportTag FTag = 0;

  platform::WakeEvent stop_;
  std::atomic<bool> terminated_{false};
  FrameParser parser_;
  std::uint8_t InBuffer[FrameParser::kMaxRxSize] = {};
};

}  // namespace sd
