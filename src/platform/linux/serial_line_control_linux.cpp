/*
 * Small services on a port's descriptor; for a closed port each answers at once without a system
 * call.
 */
#include "platform/serial_line_control.h"

#include <poll.h>
#include <sys/ioctl.h>

#include "platform/linux/descriptor_wait.h"

namespace sd::platform {

IoReadiness wait_serial_readable(const SerialPort& port, int timeout_ms) {
  const int fd = port.native_handle();
  if (fd < 0) return IoReadiness::kReady;
  // A negative timeout would make poll wait without limit, so it becomes a mere look.
  return linux_backend::wait_descriptor(fd, POLLIN, nullptr, timeout_ms < 0 ? 0 : timeout_ms);
}

bool clear_serial_dtr(const SerialPort& port) {
  const int fd = port.native_handle();
  if (fd < 0) return false;
  int bits = TIOCM_DTR;
  return ::ioctl(fd, TIOCMBIC, &bits) == 0;
}

long serial_output_free_space(const SerialPort& port) {
  const int fd = port.native_handle();
  int queued = 0;
  if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  // With 100 bytes queued, 3996 are free; a queue beyond the assumed capacity gives 0.
  return queued >= kSerialOutputCapacity ? 0 : kSerialOutputCapacity - queued;
}

}  // namespace sd::platform
