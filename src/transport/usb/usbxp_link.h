// The USB link: one device handle of the vendor library.
//
// The library cannot wait for the device, so the shared reader polls: every
// pass checks the receive queue (an overrun flushes the device's receive
// buffer and reports 0, then the flush status when non-zero), then reads up to
// 512 bytes; while full 512-byte chunks arrive it reads again at once, without
// the queue check. A read that only timed out (13) is not reported. A queue
// check or read that finds the device gone (SI_DEVICE_NOT_FOUND, or
// SI_INVALID_HANDLE: the handle never works again) loses the link: that
// status is reported once and the library is not called again. Writes are
// one library call; the status is the write-error code. Releasing the link
// closes the handle with the generation's form of SI_Close and leaves it 0.
//
// The link keeps the library loaded while it exists.
#pragma once

#include <memory>

#include "transport/link.h"
#include "transport/usb/usbxp_library.h"

namespace sd {

class TUSBXpLink : public Link {
 public:
  static constexpr int SD_MSG_RX_SIZE = 512;
  static constexpr int SDWriteThreadMaxQueueLength = 2;

  TUSBXpLink(std::shared_ptr<const usbxp::TUSBXpLibrary> Library, usbxp::SI_HANDLE DeviceHandle)
      : Library_(std::move(Library)), DeviceHandle_(DeviceHandle) {}
  // The generation's destructor releases the handle (its close form is its own).
  ~TUSBXpLink() override = default;

  int read_size() const override { return SD_MSG_RX_SIZE; }
  int queue_limit() const override { return SDWriteThreadMaxQueueLength; }
  bool waits_on_device() const override { return false; }
  void reader_started() override;
  bool wait_readable(const platform::WakeEvent& stop) override { return !stop.signalled(); }
  LinkReadResult read(std::uint8_t* buffer, int capacity) override;
  LinkWriteResult write(const std::uint8_t* data, std::size_t count) override;
  bool set_speed(int baud) override;
  // A library write ends within the library's own write timeout.
  void interrupt() override {}
  void release() override;

  usbxp::SI_HANDLE DeviceHandle() const { return DeviceHandle_; }
  // Takes over a device handle just opened (the link was made without one).
  void Adopt(usbxp::SI_HANDLE DeviceHandle) { DeviceHandle_ = DeviceHandle; }

 protected:
  virtual usbxp::SI_STATUS CustomDLLRead(usbxp::SI_HANDLE cyHandle, void* lpBuffer, std::uint32_t dwBytesToRead,
                                         std::uint32_t* lpdwBytesReturned) = 0;
  virtual usbxp::SI_STATUS CustomDLLWrite(usbxp::SI_HANDLE cyHandle, const void* lpBuffer,
                                          std::uint32_t dwBytesToWrite, std::uint32_t* lpdwBytesWritten) = 0;
  // Closes the handle and sets it to 0.
  virtual usbxp::SI_STATUS CustomDLLClose(usbxp::SI_HANDLE& cyHandle) = 0;

  const usbxp::TUSBXpLibrary& Library() const { return *Library_; }

 private:
  std::shared_ptr<const usbxp::TUSBXpLibrary> Library_;
  usbxp::SI_HANDLE DeviceHandle_ = nullptr;
  bool last_read_full_ = false;  // reader thread only
};

}  // namespace sd
