/*
 * Offers extra services on an open COM port by reaching the backend's record through state_of(),
 * which gives null for a closed port.
 */
#include "platform/serial_line_control.h"

#include "platform/win32/serial_port_state.h"

namespace sd::platform {

IoReadiness wait_serial_readable(const SerialPort& port, int timeout_ms) {
  win32_backend::SerialPortState* s = win32_backend::state_of(port);
  if (s == nullptr) return IoReadiness::kReady;
  // A negative timeout becomes a poll, not an endless wait.
  return s->wait_input(nullptr, timeout_ms < 0 ? 0 : static_cast<DWORD>(timeout_ms));
}

bool clear_serial_dtr(const SerialPort& port) {
  win32_backend::SerialPortState* s = win32_backend::state_of(port);
  return s != nullptr && EscapeCommFunction(s->port, CLRDTR) != FALSE;
}

long serial_output_free_space(const SerialPort& port) {
  win32_backend::SerialPortState* s = win32_backend::state_of(port);
  COMSTAT status{};
  DWORD errors = 0;
  if (s == nullptr || !ClearCommError(s->port, &errors, &status)) return 0;
  const long queued = static_cast<long>(status.cbOutQue);
  // The queue may hold more than the nominal capacity; the result then stays at 0 instead of going
  // negative.
  return queued >= kSerialOutputCapacity ? 0 : kSerialOutputCapacity - queued;
}

}  // namespace sd::platform
