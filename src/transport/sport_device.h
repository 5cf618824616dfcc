// The transport contract: one link (USB vendor library, COM port or TCP) that
// carries TRadarMessage records between one sensor core and one device.
//
// Every open transport runs one reader thread and one writer thread.
//   - OnMessageReceived / OnCommsReadError run on the reader thread, under the
//     reader's callback lock; the message belongs to the reader and is
//     overwritten by the next frame, so the receiver copies what it keeps.
//   - OnMessageSent / OnCommsWriteError run on the writer thread.
//   - OnCommsBlockingWriteError runs on the thread that called a blocking send.
// No operation throws; failures are a false result, a null pointer or an
// error callback. Callbacks and tag may change at any time; running threads
// see the change at their next event.
#pragma once

#include <cstdint>

#include "sportdevice/radar_protocol.h"

namespace sd {

// Context value handed back to every callback; wide enough for a pointer.
using TransportTag = std::intptr_t;

using TMessageReceivedCallback = void (*)(const TRadarMessage* RadarMessage, TransportTag Tag);
using TMessageSentCallback = void (*)(const TRadarMessage* RadarMessage, TransportTag Tag);
using TCommsErrorCallback = void (*)(std::int32_t ErrorCode, TransportTag Tag);

class TSportDevice {
 public:
  explicit TSportDevice(TransportTag Tag) : FTag(Tag) {}
  virtual ~TSportDevice() = default;
  TSportDevice(const TSportDevice&) = delete;
  TSportDevice& operator=(const TSportDevice&) = delete;

  // Setters: store the value and, while open, forward it to the running
  // thread that uses it under that thread's callback lock.
  virtual void SetOnMessageSent(TMessageSentCallback OnMessageSent) { FOnMessageSent = OnMessageSent; }
  virtual void SetOnMessageReceived(TMessageReceivedCallback OnMessageReceived) {
    FOnMessageReceived = OnMessageReceived;
  }
  virtual void SetOnCommsReadError(TCommsErrorCallback OnCommsReadError) { FOnCommsReadError = OnCommsReadError; }
  virtual void SetOnCommsWriteError(TCommsErrorCallback OnCommsWriteError) {
    FOnCommsWriteError = OnCommsWriteError;
  }
  // Only the transport itself raises this one, on the caller's thread.
  void SetOnCommsBlockingWriteError(TCommsErrorCallback OnCommsBlockingWriteError) {
    FOnCommsBlockingWriteError = OnCommsBlockingWriteError;
  }
  virtual void SetTag(TransportTag Value) { FTag = Value; }

  // Enumerates the devices this transport could open and rebuilds its
  // product-string list. Host thread only. TCP: false, NumDevices untouched.
  virtual bool GetNumDevices(std::int32_t& NumDevices, std::int32_t StringFlags) = 0;
  // Entry DeviceNo of the last enumeration (8-bit text for USB, UTF-16 code
  // units for COM ports), valid until the next GetNumDevices; null and false
  // when out of range. TCP: false, TextPtr untouched.
  virtual bool GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo) = 0;

  // Closes first when open. USB: device index, baud rate. COM: port number,
  // baud rate. TCP: port (network order, low 16 bits), unused, IPv4 address
  // (network order). On success both threads run; on failure nothing is open.
  virtual bool Open(std::int32_t DeviceNo, std::int32_t Speed, std::uint32_t Extra) = 0;
  // Changes the link speed with no read or write under way (read lock, then write lock).
  virtual bool SetBaud(std::int32_t Baud) = 0;
  // Stops the writer, then the reader, then releases the link; queued messages are dropped.
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // True once the open link has been lost (its reader reported the loss):
  // it still reads as open, but nothing can be sent until Close.
  virtual bool LinkLost() { return false; }

  // Queues a copy for the writer thread; false when closed or the queue is full.
  virtual bool SendMessage(const TRadarMessage* RadarMessage) = 0;
  // Encodes and writes on the caller's thread under the write lock; true when
  // the link took the whole frame. Closed: OnCommsBlockingWriteError(0), false.
  // Blocking sends on one transport must not run concurrently.
  virtual bool SendMessageBlocking(const TRadarMessage* RadarMessage) = 0;
  virtual bool SendRawBlocking(const std::uint8_t* Data, std::uint32_t Count) = 0;

 protected:
  TMessageSentCallback FOnMessageSent = nullptr;
  TMessageReceivedCallback FOnMessageReceived = nullptr;
  TCommsErrorCallback FOnCommsReadError = nullptr;
  TCommsErrorCallback FOnCommsWriteError = nullptr;
  TCommsErrorCallback FOnCommsBlockingWriteError = nullptr;
  TransportTag FTag = 0;
};

}  // namespace sd
