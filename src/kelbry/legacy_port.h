// The one serial link of the legacy library: a SerialPort opened with DTR off,
// single-frame writes that check the output buffer's room first, and timed
// waits for input on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/serial_port.h"

namespace sd::kelbry {

class LegacyPort {
 public:
  enum class Input { kReady, kTimedOut };

  // Opens COM port `com_number` at `baud` and clears DTR (a line the port
  // cannot drive is no failure). False (port closed) when it cannot be opened.
  bool open(int com_number, int baud);
  // Closes the port, trying a bounded number of times; true once closed.
  bool close();
  bool is_open() const { return port_.is_open(); }
  int poll_fd() const { return static_cast<int>(port_.native_handle()); }
  platform::SerialPort& serial() { return port_; }

  // Waits at most timeout_ms for input (or a hang-up, which the read reports).
  Input wait_input(int timeout_ms) const;
  // What has arrived, at most `capacity` bytes, without blocking; -1 when the
  // port failed or the device is gone.
  long read(std::uint8_t* buffer, std::size_t capacity);
  // Hands one frame to the port; false, writing nothing, when the output
  // buffer has less room than the frame, and false when the write fails.
  bool write_frame(const std::uint8_t* frame, std::size_t size);

 private:
  platform::SerialPort port_;
};

}  // namespace sd::kelbry
