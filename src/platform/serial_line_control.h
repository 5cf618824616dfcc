// Serial port services of the legacy radar library, beside the SerialPort
// itself: a timed wait for input, the DTR line and the room left in the
// driver's output buffer.
#pragma once

#include <cstddef>

#include "platform/serial_port.h"
#include "platform/wake_event.h"

namespace sd::platform {

// Room the legacy library assumes in a port's output buffer.
inline constexpr long kSerialOutputCapacity = 4096;

// Waits at most timeout_ms (0: only looks) until the open port has input, a
// hang-up or an error (kReady); kTimedOut otherwise. A closed port is kReady
// at once, so the following read reports the failure.
IoReadiness wait_serial_readable(const SerialPort& port, int timeout_ms);

// Clears the DTR line. False when the port is closed or refuses.
bool clear_serial_dtr(const SerialPort& port);

// Output-buffer room: the capacity above minus the bytes still queued; 0 when
// the port is closed or cannot tell.
long serial_output_free_space(const SerialPort& port);

}  // namespace sd::platform
