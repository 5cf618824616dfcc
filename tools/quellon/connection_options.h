// The connection options of every quellon command that talks to a radar:
// --tcp, --com, --port, --usb, --sim, with --baud and --target. They live in
// one place so every command (and any module built on the tool) offers the
// same ones with the same checks.
#pragma once

#include <string>

namespace CLI {
class App;  // the parser; only the .cpp files see CLI11 itself
}  // namespace CLI

namespace quellon_tool {

enum class Link { None, Tcp, Com, Port, Usb, Sim };

struct Connection {
  Link link = Link::None;
  std::string host;      // --tcp HOST:PORT, as given (a name or a dotted IPv4 address)
  int tcp_port = 0;
  int device = 0;        // --com N (N >= 1) or --usb N (N >= 0)
  std::string path;      // --port PATH: any serial device
  int baud = 115200;     // --baud (COM, port and USB links)
  int target = -1;       // --target: -1 the library's default (the signal processor)
};

// Adds the connection options to `app`, filling `connection` as they parse.
// The link options exclude each other; bad values are usage errors.
void add_connection_options(CLI::App& app, Connection& connection);

// "give a connection: ..." for commands run without one.
const char* connection_hint();

}  // namespace quellon_tool
