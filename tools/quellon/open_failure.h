// Why a link did not open. The library answers only "Comms port could not be
// opened."; these look at the port the tool meant and say what is wrong and
// what to do about it.
#pragma once

#include <string>

namespace quellon_tool {

// For a serial device path: no such port (and the ports there are),
// permission denied (with the commands that grant access), in use (by which
// program), not a serial device. Empty when the port itself looks usable.
std::string explain_serial_failure(const std::string& path);

// For a TCP link: refused, unreachable, timed out. Empty when a connection
// can be made.
std::string explain_tcp_failure(const std::string& dotted_ipv4, int port);

// For --usb: the vendor library missing (its file names), else empty.
std::string explain_usb_failure();

// The host's IPv4 address in dotted form: a dotted address as it is, a host
// name through the resolver. False with the reason in `error`.
bool resolve_ipv4(const std::string& host, std::string& dotted, std::string& error);

// Where udev keeps the stable serial port names: /dev/serial/by-id, or the
// folder named by SPORTDEVICE_SERIAL_BY_ID_DIR (tests).
std::string serial_by_id_dir();

// The serial devices present: /dev/serial/by-id names first, then
// /dev/ttyUSB* and /dev/ttyACM*; comma-separated, "none" when there are none.
std::string serial_ports_present();

}  // namespace quellon_tool
