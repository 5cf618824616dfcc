// A serial port opened by its COM port number, in raw 8N1 mode.
//
// COM port N is the link "comN" in the directory named by the environment
// variable SPORTDEVICE_COMPORT_DIR when that variable is set and the link
// exists, otherwise /dev/ttyUSB<N-1> (the node of the cp210x driver).
//
// Threads: one reader (wait_readable, read) and one writer (write_all) may run
// at once; open, close and set_baud need both to be idle (the caller's locks).
// Nothing here blocks without a limit except wait_readable, which a stop
// request ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/wake_event.h"

namespace sd::platform {

// Device path of COM port `com_number`; empty for numbers below 1.
std::string com_port_device_path(int com_number);

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port exclusively, discards what the driver buffers, saves the
  // line settings and applies raw 8N1 at `baud` with CLOCAL|CREAD, leaving
  // hardware flow control as found. False (nothing left open or changed) when
  // the port is missing, in use, not a terminal, baud <= 0, or the settings are refused.
  bool open(int com_number, int baud);
  // Lets pending output drain (at most 1 ms per byte + 25 ms), discards what
  // is still left (a device that stopped taking data cannot hold the close),
  // restores the settings saved at open and closes. Does nothing when closed.
  void close();
  bool is_open() const { return fd_ != kNoNativeHandle; }
  // The open port's descriptor or handle (kNoNativeHandle when closed), for the platform layer.
  std::intptr_t native_handle() const { return fd_; }

  // Raw 8N1 at `baud`, starting from the settings saved at open.
  bool set_baud(int baud);

  // Waits until something can be read (data, hang-up, error) or `stop` is signalled.
  IoReadiness wait_readable(const WakeEvent& stop) const;
  // Takes what is buffered, at most `capacity` bytes, without blocking:
  // the byte count (0 when nothing is buffered), or -1 when the read failed
  // or the device is gone (hang-up).
  long read(std::uint8_t* buffer, std::size_t capacity);
  // Writes all `count` bytes, waiting for room until 1 ms per byte + 25 ms
  // have passed; false on failure or when the time is up (a short write).
  bool write_all(const std::uint8_t* data, std::size_t count);

 private:
  // The line settings saved at open, and whatever else the backend keeps per open port.
  struct SavedSettings;
  std::intptr_t fd_ = kNoNativeHandle;
  std::unique_ptr<SavedSettings> saved_;
};

}  // namespace sd::platform
