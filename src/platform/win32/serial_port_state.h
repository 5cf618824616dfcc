// What the Windows backend keeps per open COM port: the handle opened for
// overlapped I/O, the settings found at open, and the reader's and writer's
// overlapped operations. SerialPort::native_handle() is the address of this
// record, so the port's other services (serial_line_control) reach it too.
//
// The reader keeps one overlapped read outstanding while it waits; the bytes
// it brings stay in `buffer` until read() takes them. The writer has its own
// operation and event. Each half is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/serial_port.h"
#include "platform/win32/windows_api.h"

namespace sd::platform::win32_backend {

struct SerialPortState {
  HANDLE port = INVALID_HANDLE_VALUE;
  DCB saved_dcb{};
  bool saved_dcb_valid = false;
  COMMTIMEOUTS saved_timeouts{};
  bool saved_timeouts_valid = false;

  // Reader half.
  OVERLAPPED read_op{};
  bool read_pending = false;
  bool read_failed = false;
  std::uint8_t buffer[2048] = {};
  DWORD buffered = 0;
  DWORD taken = 0;

  // Writer half.
  OVERLAPPED write_op{};

  ~SerialPortState();
  // Waits at most timeout_ms (INFINITE: no limit) for input, also ending when
  // `stop` (may be null) is signalled.
  IoReadiness wait_input(HANDLE stop, DWORD timeout_ms);
  // Ends an outstanding read and waits until the system has let go of the buffer.
  void cancel_read();
};

inline SerialPortState* state_of(const SerialPort& port) {
  return port.is_open() ? reinterpret_cast<SerialPortState*>(port.native_handle()) : nullptr;
}

}  // namespace sd::platform::win32_backend
