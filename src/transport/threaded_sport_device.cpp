/*
 * Keeps the callbacks and the tag in two places and carries out the blocking sends. Each setter
 * stores its value in the base class, from which StartThreads hands the set to a new link, and
 * passes it to FThreads for a link already running. Blocking sends check that the transport is
 * open, then write through FThreads on the caller's thread and turn the result into true or false.
 */
#include "transport/threaded_sport_device.h"

namespace sd {

void TThreadedSportDevice::SetOnMessageSent(TMessageSentCallback OnMessageSent) {
  TSportDevice::SetOnMessageSent(OnMessageSent);
  FThreads.SetOnMessageSent(OnMessageSent);
}

void TThreadedSportDevice::SetOnMessageReceived(TMessageReceivedCallback OnMessageReceived) {
  TSportDevice::SetOnMessageReceived(OnMessageReceived);
  FThreads.SetOnMessageReceived(OnMessageReceived);
}

void TThreadedSportDevice::SetOnCommsReadError(TCommsErrorCallback OnCommsReadError) {
  TSportDevice::SetOnCommsReadError(OnCommsReadError);
  FThreads.SetOnCommsReadError(OnCommsReadError);
}

void TThreadedSportDevice::SetOnCommsWriteError(TCommsErrorCallback OnCommsWriteError) {
  TSportDevice::SetOnCommsWriteError(OnCommsWriteError);
  FThreads.SetOnCommsWriteError(OnCommsWriteError);
}

void TThreadedSportDevice::SetTag(TransportTag Value) {
  TSportDevice::SetTag(Value);
  FThreads.SetTag(Value);
}

bool TThreadedSportDevice::StartThreads(std::unique_ptr<Link> link) {
  return FThreads.Start(std::move(link), {FOnMessageReceived, FOnCommsReadError, FOnMessageSent, FOnCommsWriteError, FTag});
}

// Raises the blocking-write callback with code 0, if one is set, and returns false so that callers
// can return it directly.
bool TThreadedSportDevice::NotOpen() {
  if (FOnCommsBlockingWriteError != nullptr) FOnCommsBlockingWriteError(0, FTag);
  return false;
}

bool TThreadedSportDevice::BlockingWrite(const std::uint8_t* Data, std::size_t Count) {
  const auto result = FThreads.WriteBlocking(Data, Count);
  // No result at all is reported like a closed transport; a result that is not ok goes to the
  // virtual hook, which raises nothing by default.
  if (!result) return NotOpen();
  if (!result->ok) return BlockingWriteFailed(*result);
  return true;
}

bool TThreadedSportDevice::SendMessageBlocking(const TRadarMessage* RadarMessage) {
  // Checked before the argument, so even a null message raises the callback on a closed transport,
  // while on an open one it just returns false.
  if (!IsOpen()) return NotOpen();
  // A record whose Size cannot be framed is refused (the encoder never overruns).
  if (RadarMessage == nullptr || !FEncoder.TxMessage(*RadarMessage)) return false;
  return BlockingWrite(FEncoder.data(), static_cast<std::size_t>(FEncoder.size()));
}

bool TThreadedSportDevice::SendRawBlocking(const std::uint8_t* Data, std::uint32_t Count) {
  if (!IsOpen()) return NotOpen();
  if (Data == nullptr && Count > 0) return false;
  return BlockingWrite(Data, Count);
}

}  // namespace sd
