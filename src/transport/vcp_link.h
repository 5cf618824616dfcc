// The COM port link: a serial port in raw 8N1, read when the descriptor is
// readable, written with a deadline (1 ms per byte + 25 ms).
#pragma once

#include <memory>

#include "platform/serial_port.h"
#include "transport/link.h"

namespace sd {

class TVCPLink final : public Link {
 public:
  static constexpr int SD_MSG_RX_SIZE = 2048;
  static constexpr int SDWriteThreadMaxQueueLength = 2;

  explicit TVCPLink(std::unique_ptr<platform::SerialPort> ComPort) : ComPort_(std::move(ComPort)) {}

  int read_size() const override { return SD_MSG_RX_SIZE; }
  int queue_limit() const override { return SDWriteThreadMaxQueueLength; }
  bool wait_readable(const platform::WakeEvent& stop) override;
  LinkReadResult read(std::uint8_t* buffer, int capacity) override;
  LinkWriteResult write(const std::uint8_t* data, std::size_t count) override;
  bool set_speed(int baud) override { return ComPort_->set_baud(baud); }
  // A write in progress ends at its own deadline; close drains, then discards what is left.
  void interrupt() override {}
  void release() override { ComPort_->close(); }

 private:
  std::unique_ptr<platform::SerialPort> ComPort_;
};

}  // namespace sd
