/*
 * Drives a COM port with overlapped I/O, so that a reader can wait for input and a stop request
 * together. wait_input() starts a read into the record's buffer and read() hands those bytes out;
 * a read that outlasts a wait stays pending and is picked up by the next one. Writing uses an
 * operation of its own with a deadline. open() saves the line settings and timeouts it finds
 * before changing them, and close() puts them back.
 */
#include "platform/serial_port.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/win32/serial_port_state.h"

namespace sd::platform {

namespace win32_backend {

SerialPortState::~SerialPortState() {
  if (read_op.hEvent != nullptr) CloseHandle(read_op.hEvent);
  if (write_op.hEvent != nullptr) CloseHandle(write_op.hEvent);
}

IoReadiness SerialPortState::wait_input(HANDLE stop, DWORD timeout_ms) {
  if (stop != nullptr && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return IoReadiness::kWoken;
  // Bytes not yet taken must be handed out before a new read starts, because that read would
  // overwrite the buffer from its beginning. A failure also counts as ready, so that the caller
  // goes on to read() and gets -1.
  if (taken < buffered || read_failed) return IoReadiness::kReady;
  if (!read_pending) {
    ResetEvent(read_op.hEvent);
    DWORD n = 0;
    if (ReadFile(port, buffer, sizeof buffer, &n, &read_op)) {
      buffered = n;
      taken = 0;
      return IoReadiness::kReady;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
      read_failed = true;
      return IoReadiness::kReady;
    }
    read_pending = true;
  }
  // The stop request comes first, so a stop always wins over arriving data.
  const HANDLE handles[2] = {stop, read_op.hEvent};
  const DWORD r = stop != nullptr ? WaitForMultipleObjects(2, handles, FALSE, timeout_ms)
                                  : WaitForSingleObject(read_op.hEvent, timeout_ms);
  if (stop != nullptr && r == WAIT_OBJECT_0) return IoReadiness::kWoken;
  // The read stays pending after a timeout or a stop; read_pending keeps the next call from
  // starting a second one on the same buffer and OVERLAPPED.
  if (r == WAIT_TIMEOUT) return IoReadiness::kTimedOut;
  DWORD n = 0;
  read_pending = false;
  if (GetOverlappedResult(port, &read_op, &n, FALSE)) {
    buffered = n;
    taken = 0;
  } else {
    read_failed = true;  // the device is gone, or the driver failed the read
  }
  return IoReadiness::kReady;
}

void SerialPortState::cancel_read() {
  if (!read_pending) return;
  CancelIoEx(port, &read_op);
  DWORD n = 0;
  // CancelIoEx only requests the end. The driver may write to the buffer and read_op until the
  // operation completes, so the record must not be freed before this wait returns.
  GetOverlappedResult(port, &read_op, &n, TRUE);
  read_pending = false;
}

}  // namespace win32_backend

using win32_backend::SerialPortState;

struct SerialPort::SavedSettings : SerialPortState {};

namespace {

// 8 data bits, no parity, one stop bit at `baud`, binary; the rest (flow
// control, special characters) as in `found`.
DCB line_settings(const DCB& found, int baud) {
  DCB d = found;
  d.DCBlength = sizeof d;
  d.BaudRate = static_cast<DWORD>(baud);
  d.ByteSize = 8;
  d.Parity = NOPARITY;
  d.StopBits = ONESTOPBIT;
  d.fBinary = TRUE;
  d.fParity = FALSE;
  return d;
}

// Reads wait for the first byte and end 1 ms after the last one (the reader
// waits on the read itself); writes give up after 1 ms per byte + 25 ms.
COMMTIMEOUTS port_timeouts() {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = 1;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = 1;
  t.WriteTotalTimeoutConstant = 25;
  return t;
}

DWORD ms_until(std::uint64_t deadline_ns) {
  const std::uint64_t now = performance_counter_ns();
  if (now >= deadline_ns) return 0;
  // Rounds up, so 0 means the deadline has passed: 300000 ns left gives (300000 + 999999) /
  // 1000000 = 1 ms.
  return static_cast<DWORD>((deadline_ns - now + 999999u) / 1000000u);
}

}  // namespace

std::string com_port_device_path(int com_number) {
  if (com_number < 1) return {};
  // The device prefix is what makes numbers above 9 work: a plain "COM10" is not a reserved device
  // name, while "\\.\COM10" opens.
  return "\\\\.\\COM" + std::to_string(com_number);
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(int com_number, int baud) {
  close();
  if (baud <= 0 || InjectedFailure(Fault::kOpen)) return false;
  const std::string path = com_port_device_path(com_number);
  if (path.empty()) return false;
  auto s = std::make_unique<SavedSettings>();
  // Manual-reset events, as overlapped operations expect; each is reset by hand before its next
  // operation. On an early return the record's destructor closes them.
  s->read_op.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  s->write_op.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (s->read_op.hEvent == nullptr || s->write_op.hEvent == nullptr) return false;
  // Not shared: a COM port has one user at a time.
  s->port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (s->port == INVALID_HANDLE_VALUE) return false;

  s->saved_dcb.DCBlength = sizeof s->saved_dcb;
  // The settings are read before anything is changed, and each valid flag is set once its part has
  // been read, so the rollback below restores only what was really saved.
  bool ok = PurgeComm(s->port, PURGE_TXCLEAR | PURGE_RXCLEAR) && GetCommState(s->port, &s->saved_dcb);
  if (ok) {
    s->saved_dcb_valid = true;
    DCB d = line_settings(s->saved_dcb, baud);
    ok = SetCommState(s->port, &d) && GetCommTimeouts(s->port, &s->saved_timeouts);
  }
  if (ok) {
    s->saved_timeouts_valid = true;
    COMMTIMEOUTS t = port_timeouts();
    ok = SetCommTimeouts(s->port, &t);
  }
  if (!ok) {
    if (s->saved_dcb_valid) SetCommState(s->port, &s->saved_dcb);
    if (s->saved_timeouts_valid) SetCommTimeouts(s->port, &s->saved_timeouts);
    CloseHandle(s->port);
    return false;
  }
  saved_ = std::move(s);
  // The address is taken as the base type because state_of() casts the number straight back to
  // SerialPortState*.
  fd_ = reinterpret_cast<std::intptr_t>(static_cast<SerialPortState*>(saved_.get()));
  return true;
}

void SerialPort::close() {
  if (!is_open()) return;
  SavedSettings& s = *saved_;
  // Has to come first: the pending read points into the record that is freed at the end.
  s.cancel_read();
  // Let what the driver still holds go out for a bounded time, then drop it,
  // so a device that stopped taking data cannot hold the close.
  COMSTAT status{};
  DWORD errors = 0;
  if (ClearCommError(s.port, &errors, &status) && status.cbOutQue > 0) {
    // One millisecond per queued byte plus 25: with 100 bytes waiting, the drain lasts at most
    // about 125 ms.
    const std::uint64_t deadline = performance_counter_ns() + (status.cbOutQue + 25u) * 1000000ull;
    while (ms_until(deadline) > 0 && ClearCommError(s.port, &errors, &status) && status.cbOutQue > 0) Sleep(1);
  }
  PurgeComm(s.port, PURGE_TXABORT | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_RXCLEAR);
  if (s.saved_dcb_valid) SetCommState(s.port, &s.saved_dcb);
  if (s.saved_timeouts_valid) SetCommTimeouts(s.port, &s.saved_timeouts);
  CloseHandle(s.port);
  fd_ = kNoNativeHandle;
  saved_.reset();
}

bool SerialPort::set_baud(int baud) {
  if (!is_open() || baud <= 0) return false;
  // Starts from the settings found at open, so repeated changes do not build on each other and
  // saved_dcb stays intact for close().
  DCB d = line_settings(saved_->saved_dcb, baud);
  return SetCommState(saved_->port, &d) != FALSE;
}

IoReadiness SerialPort::wait_readable(const WakeEvent& stop) const {
  const HANDLE stop_event = stop.valid() ? reinterpret_cast<HANDLE>(stop.native_handle()) : nullptr;
  // Without a port there is nothing to read, so the wait is for the stop request alone.
  if (!is_open()) return stop.wait(-1) ? IoReadiness::kWoken : IoReadiness::kTimedOut;
  return saved_->wait_input(stop_event, INFINITE);
}

long SerialPort::read(std::uint8_t* buffer, std::size_t capacity) {
  if (!is_open() || InjectedFailure(Fault::kRead)) return -1;
  SavedSettings& s = *saved_;
  // Collects a read that has completed meanwhile, or starts one, without blocking.
  if (s.taken == s.buffered && !s.read_failed) s.wait_input(nullptr, 0);
  if (s.taken < s.buffered) {
    // A small capacity takes the bytes in pieces: with 10 buffered and room for 4, successive
    // calls return 4, 4 and 2, before a new read is started.
    const std::size_t n = std::min<std::size_t>(capacity, s.buffered - s.taken);
    std::copy(s.buffer + s.taken, s.buffer + s.taken + n, buffer);
    s.taken += static_cast<DWORD>(n);
    return static_cast<long>(n);
  }
  if (s.read_failed) return -1;
  return 0;
}

bool SerialPort::write_all(const std::uint8_t* data, std::size_t count) {
  if (!is_open() || InjectedFailure(Fault::kWrite)) return false;
  SavedSettings& s = *saved_;
  const std::uint64_t deadline = performance_counter_ns() + (count + 25u) * 1000000ull;
  ResetEvent(s.write_op.hEvent);
  DWORD n = 0;
  if (!WriteFile(s.port, data, static_cast<DWORD>(count), &n, &s.write_op)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    // After a cancel the result is still awaited below, since the driver may use `data` and
    // write_op until the operation has ended.
    if (WaitForSingleObject(s.write_op.hEvent, ms_until(deadline)) != WAIT_OBJECT_0) CancelIoEx(s.port, &s.write_op);
    if (!GetOverlappedResult(s.port, &s.write_op, &n, TRUE)) return false;
  }
  // A write that runs into the port's write timeout can complete without an error but with fewer
  // bytes, so the count decides.
  return n == count;
}

}  // namespace sd::platform
