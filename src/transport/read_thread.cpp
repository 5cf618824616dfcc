/*
 * Moves bytes from the link through the frame parser to the callbacks, with this object acting as
 * the parser's sink. Execute reads under one lock and raises callbacks under another, so a slow
 * callback does not hold up whoever needs the link quiet. Terminate may come from any thread and
 * has to reach the loop in each place it can sleep.
 */
#include "transport/read_thread.h"

#include <algorithm>

#include "platform/precise_waits.h"

namespace sd {

TReadThread::TReadThread(Link& link, LinkHealth& health, ReadPacer& pacer)
    : link_(link), health_(health), pacer_(pacer), parser_(*this, std::clamp(link.read_size(), 1, FrameParser::kMaxRxSize)) {}

void TReadThread::SetOnMessageReceived(TMessageReceivedCallback OnMessageReceived) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  FOnMessageReceived = OnMessageReceived;
}

void TReadThread::SetOnCommsError(TCommsErrorCallback OnCommsError) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  FOnCommsError = OnCommsError;
}

void TReadThread::SetTag(TransportTag Value) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  FTag = Value;
}

void TReadThread::CommsError(std::int32_t ErrorCode) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  if (FOnCommsError != nullptr && !Terminated()) FOnCommsError(ErrorCode, FTag);
}

void TReadThread::frame_received(const TRadarMessage& message) {
  // Ends the answer window before the callback runs; afterwards it would wipe out the window of a
  // request sent from inside the callback.
  pacer_.FrameReceived();
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  if (FOnMessageReceived != nullptr && !Terminated()) FOnMessageReceived(&message, FTag);
}

void TReadThread::framing_error(int code) { CommsError(code); }

void TReadThread::Terminate() {
  // Set before the wake-ups, so a loop released by either of them already sees the stop.
  terminated_.store(true, std::memory_order_release);
  stop_.signal();
  pacer_.Stop();
}

void TReadThread::Execute() {
  const int capacity = std::clamp(link_.read_size(), 1, FrameParser::kMaxRxSize);
  link_.reader_started();
  if (pacer_.enabled()) platform::UsePreciseShortWaits();
  while (!Terminated()) {
    if (!link_.wait_readable(stop_)) break;
    LinkReadResult r;
    {
      std::lock_guard<std::recursive_mutex> lock(ReadCritSec);
      // Checked again because a stop may have come while this thread waited for the lock.
      if (Terminated()) break;
      r = link_.read(InBuffer, capacity);
    }
    // Marked before it is reported: from the report on, every send fails at once.
    if (r.lost) health_.MarkLost();
    for (int i = 0; i < r.num_errors; ++i) CommsError(r.errors[i]);
    if (r.lost) {
      stop_.wait(-1);  // nothing will arrive again: no more passes, no wake-ups
      break;
    }
    const int count = std::clamp(r.count, 0, capacity);
    if (count > 0) {
      pacer_.BytesReceived();
      parser_.feed(InBuffer, static_cast<std::size_t>(count));
    }
    // A full buffer skips the pause; a failed read never does, so a failing link cannot spin here.
    if (count == capacity && !r.failed) continue;  // more may be waiting: read again at once
    if (pacer_.enabled()) {
      if (!pacer_.Pause()) break;
    } else if (r.failed || count == 0) {
      stop_.wait(SDReadThreadSleepMS);
    }
  }
}

}  // namespace sd
