// TThreadedSportDevice: what every link kind shares on top of TSportDevice:
// the callback setters that forward to the running threads, Close, IsOpen and
// the three sends. A link kind adds Open (open its link, then StartThreads),
// SetBaud and the enumeration.
//
// Threads and blocking: see link_threads.h. SendMessage never blocks.
// SendMessageBlocking / SendRawBlocking write on the caller's thread under the
// write lock and return within the link's write deadline; they use one
// encoder without a lock, so they must not run concurrently on one transport.
#pragma once

#include <cstddef>
#include <memory>

#include "protocol/frame_encoder.h"
#include "transport/link_threads.h"
#include "transport/sport_device.h"

namespace sd {

class TThreadedSportDevice : public TSportDevice {
 public:
  explicit TThreadedSportDevice(TransportTag Tag) : TSportDevice(Tag) {}
  // Derived destructors call Close (their link must go before they do).
  ~TThreadedSportDevice() override = default;

  void SetOnMessageSent(TMessageSentCallback OnMessageSent) override;
  void SetOnMessageReceived(TMessageReceivedCallback OnMessageReceived) override;
  void SetOnCommsReadError(TCommsErrorCallback OnCommsReadError) override;
  void SetOnCommsWriteError(TCommsErrorCallback OnCommsWriteError) override;
  void SetTag(TransportTag Value) override;

  void Close() override { FThreads.Stop(); }
  bool IsOpen() override { return FThreads.IsOpen(); }
  bool LinkLost() override { return FThreads.IsLost(); }
  bool SendMessage(const TRadarMessage* RadarMessage) override { return FThreads.SendMessage(RadarMessage); }
  bool SendMessageBlocking(const TRadarMessage* RadarMessage) override;
  bool SendRawBlocking(const std::uint8_t* Data, std::uint32_t Count) override;

 protected:
  // Starts the reader, then the writer, on an opened link with the current
  // callbacks and tag. False, with the link released and nothing running,
  // when they cannot start.
  bool StartThreads(std::unique_ptr<Link> link);
  // A blocking write the link refused; false. The USB link raises some statuses here.
  virtual bool BlockingWriteFailed(const LinkWriteResult& /*result*/) { return false; }

  LinkThreads FThreads;

 private:
  bool NotOpen();
  bool BlockingWrite(const std::uint8_t* Data, std::size_t Count);

  FrameEncoder FEncoder;  // blocking sends only
};

}  // namespace sd
