/*
 * Registers the command-line options that choose a radar link and turns their text into a
 * Connection. Each option gets a callback that checks its value, mostly through the helpers here,
 * and writes into the caller's struct while the parser runs. Bad text goes to tools::refuse, and
 * the lines after such a call count on it not returning. No link is opened here.
 */
#include "connection_options.h"

#include <cstdint>

#include "command_line.h"
#include "numbers.h"
#include "quellon.h"

namespace quellon_tool {

namespace {

using tools::refuse;

// The cast needs lo and hi to fit in an int; the widest range passed here ends at 4000000.
int decimal(const std::string& text, std::int64_t lo, std::int64_t hi, const std::string& what) {
  std::int64_t v = 0;
  if (!tools::parse_decimal(text, lo, hi, v)) refuse(what);
  return static_cast<int>(v);
}

void parse_tcp(const std::string& text, Connection& c) {
  // A bracket or a second colon marks an IPv6 address: in ::1 the first colon is at 0 and the last
  // at 1. Text without a colon gives npos from both searches and goes on to the next check.
  if (text.find('[') != std::string::npos || text.find(':') != text.rfind(':'))
    refuse("--tcp: IPv6 is not supported; the radar's link takes an IPv4 address or a host name");
  const std::size_t colon = text.rfind(':');
  // A colon at 0 means an empty host, as in :5000.
  if (colon == std::string::npos || colon == 0)
    refuse("--tcp wants HOST:PORT, for example 192.168.1.20:5000 or radar.local:5000");
  c.host = text.substr(0, colon);
  c.tcp_port = decimal(text.substr(colon + 1), 1, 65535, "--tcp: the port is a decimal number from 1 to 65535");
  c.link = Link::Tcp;
}

// 0x30 and 48 give the same address: the hex loop takes v from 0 to 3, then to 3 * 16 + 0 = 48.
int parse_target(const std::string& text) {
  if (text == "dsp") return ID_DSP;
  if (text == "avr") return ID_AVR;
  std::int64_t v = 0;
  // Device addresses are written in hex in the device's documents; "0x" says so.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    v = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const char ch = text[i];
      const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
      // Only indexes 2 and 3 may hold digits, so the hex form ends at 0xff = 255, the same limit
      // as the decimal form.
      if (d < 0 || i > 3) refuse("--target wants dsp, avr or a device address (48, 0x30)");
      v = v * 16 + d;
    }
    return static_cast<int>(v);
  }
  return decimal(text, 0, 255, "--target wants dsp, avr or a device address (48, 0x30)");
}

}  // namespace

const char* connection_hint() {
  return "give a connection: --tcp HOST:PORT, --com N, --port PATH, --usb N or --sim";
}

// The callbacks keep a reference to c, so c must outlive the parsing of app.
void add_connection_options(CLI::App& app, Connection& c) {
  const std::string group = "Connection (one of)";
  auto* tcp = app.add_option_function<std::string>("--tcp", [&c](const std::string& v) { parse_tcp(v, c); },
                                                   "the radar's network link: an IPv4 address or host name and port")
                  ->option_text("HOST:PORT")
                  ->group(group);
  auto* com = app.add_option_function<std::string>(
                     "--com",
                     [&c](const std::string& v) {
                       c.device = decimal(v, 1, 255, "--com wants a port number from 1 (COM1 is /dev/ttyUSB0)");
                       c.link = Link::Com;
                     },
                     "COM port N: /dev/ttyUSB<N-1>, or $SPORTDEVICE_COMPORT_DIR/comN")
                  ->option_text("N")
                  ->group(group);
  auto* port = app.add_option_function<std::string>(
                      "--port",
                      [&c](const std::string& v) {
                        if (v.empty()) refuse("--port wants the path of a serial device");
                        c.path = v;
                        c.link = Link::Port;
                      },
                      "a serial device by path: /dev/serial/by-id/..., /dev/ttyUSB0, /dev/ttyACM0, a pty")
                   ->option_text("PATH")
                   ->group(group);
  auto* usb = app.add_option_function<std::string>(
                     "--usb",
                     [&c](const std::string& v) {
                       c.device = decimal(v, 0, 255, "--usb wants a device number from 0");
                       c.link = Link::Usb;
                     },
                     "USB device N through the USBXpress vendor library")
                  ->option_text("N")
                  ->group(group);
  auto* sim = app.add_flag_callback("--sim", [&c] { c.link = Link::Sim; },
                                    "start the built-in device simulator on loopback and use it")
                  ->option_text(" ")
                  ->group(group);
  // Each link option excludes the other four, which lets --com and --usb share c.device. The a !=
  // b test is needed because CLI11 rejects an option that excludes itself.
  CLI::Option* links[] = {tcp, com, port, usb, sim};
  for (CLI::Option* a : links)
    for (CLI::Option* b : links)
      if (a != b) a->excludes(b);
  // --baud and --target leave c.link alone, so they combine with a link option in either order and
  // do not count as a connection themselves.
  app.add_option_function<std::string>(
         "--baud", [&c](const std::string& v) { c.baud = decimal(v, 1, 4000000, "--baud wants a rate in bits per second"); },
         "line rate for --com, --port and --usb (default 115200)")
      ->type_name("RATE")
      ->group(group);
  app.add_option_function<std::string>("--target", [&c](const std::string& v) { c.target = parse_target(v); },
                                       "address requests go to: dsp (0x30, default), avr (0x40) or a number")
      ->type_name("ID")
      ->group(group);
}

}  // namespace quellon_tool
