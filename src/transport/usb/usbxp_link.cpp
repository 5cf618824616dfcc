#include "transport/usb/usbxp_link.h"

#include <algorithm>

namespace sd {

using namespace usbxp;

void TUSBXpLink::reader_started() {
  // Reads and writes return at once with what the device has; the result is not examined.
  (void)Library_->DLLSetTimeouts(0, 0);
}

namespace {
// Statuses after which the handle never works again: the device is gone.
bool DeviceGone(SI_STATUS status) { return status == SI_DEVICE_NOT_FOUND || status == SI_INVALID_HANDLE; }

LinkReadResult Lost(SI_STATUS status) {
  LinkReadResult r;
  r.failed = true;
  r.lost = true;
  r.report(status);
  return r;
}
}  // namespace

LinkReadResult TUSBXpLink::read(std::uint8_t* buffer, int capacity) {
  LinkReadResult r;
  if (DeviceHandle_ == nullptr || capacity <= 0) {
    r.failed = true;
    return r;
  }
  if (!last_read_full_) {
    std::uint32_t queued = 0;
    std::uint32_t queue_status = SI_RX_EMPTY;
    const SI_STATUS status = Library_->DLLCheckRXQueue(DeviceHandle_, &queued, &queue_status);
    if (DeviceGone(status)) return Lost(status);
    if (status != SI_SUCCESS) r.report(status);
    if (queue_status == SI_RX_OVERRUN) {
      const SI_STATUS flushed = Library_->DLLFlushBuffers(DeviceHandle_, 0, 1);
      r.report(0);
      if (flushed != SI_SUCCESS) r.report(flushed);
    }
  }
  std::uint32_t received = 0;
  const SI_STATUS status = CustomDLLRead(DeviceHandle_, buffer, static_cast<std::uint32_t>(capacity), &received);
  if (DeviceGone(status)) {
    // What the queue check found is still reported, the loss last.
    r.failed = true;
    r.lost = true;
    r.report(status);
    return r;
  }
  if (status != SI_SUCCESS && status != SI_READ_TIMED_OUT) {
    r.report(status);
    r.failed = true;
  }
  // Never trust the library with more than the buffer holds.
  r.count = static_cast<int>(std::min<std::uint32_t>(received, static_cast<std::uint32_t>(capacity)));
  last_read_full_ = !r.failed && r.count == capacity;
  return r;
}

LinkWriteResult TUSBXpLink::write(const std::uint8_t* data, std::size_t count) {
  if (DeviceHandle_ == nullptr) return {false, SI_INVALID_HANDLE};
  if (count > UINT32_MAX) return {false, SI_INVALID_REQUEST_LENGTH};
  std::uint32_t written = 0;
  const SI_STATUS status = CustomDLLWrite(DeviceHandle_, data, static_cast<std::uint32_t>(count), &written);
  if (status != SI_SUCCESS) return {false, status};
  // A short write is a failure, reported as a write error.
  if (written != count) return {false, SI_WRITE_ERROR};
  return {true, SI_SUCCESS};
}

bool TUSBXpLink::set_speed(int baud) {
  if (DeviceHandle_ == nullptr) return false;
  return Library_->DLLSetBaudRate(DeviceHandle_, static_cast<std::uint32_t>(baud)) == SI_SUCCESS;
}

void TUSBXpLink::release() {
  if (DeviceHandle_ == nullptr) return;
  (void)CustomDLLClose(DeviceHandle_);
  DeviceHandle_ = nullptr;
}

}  // namespace sd
