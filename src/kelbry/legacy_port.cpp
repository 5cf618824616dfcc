/*
 * A thin layer over the platform's serial port: open comes first, and a reader blocks in
 * wait_input with a time limit before it calls read.
 */
#include "kelbry/legacy_port.h"

#include "platform/serial_line_control.h"

namespace sd::kelbry {

bool LegacyPort::open(int com_number, int baud) {
  if (!port_.open(com_number, baud)) return false;
  (void)platform::clear_serial_dtr(port_);  // ports without modem lines (pseudo-terminals) refuse this
  return true;
}

bool LegacyPort::close() {
  constexpr int kCloseTries = 5;
  // The state is tested before each try, so a port that is already closed gets no call and counts
  // as success.
  for (int i = 0; i < kCloseTries && port_.is_open(); ++i) port_.close();
  return !port_.is_open();
}

LegacyPort::Input LegacyPort::wait_input(int timeout_ms) const {
  return platform::wait_serial_readable(port_, timeout_ms) == platform::IoReadiness::kTimedOut ? Input::kTimedOut
                                                                                               : Input::kReady;
}

long LegacyPort::read(std::uint8_t* buffer, std::size_t capacity) { return port_.read(buffer, capacity); }

bool LegacyPort::write_frame(const std::uint8_t* frame, std::size_t size) {
  if (!port_.is_open()) return false;
  // The comparison is signed, so a negative free space also refuses the frame.
  if (platform::serial_output_free_space(port_) < static_cast<long>(size)) return false;
  return port_.write_all(frame, size);
}

}  // namespace sd::kelbry
