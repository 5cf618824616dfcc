// One connection to a radar through libquellon, opened from the command
// line's connection options. With --sim the device simulator runs in this
// process on a loopback port and the session connects to it over TCP; with
// --port the device path is reached through a private COM port link.
#pragma once

#include <memory>
#include <string>

#include "connection_options.h"
#include "port_link.h"
#include "quellon.h"

namespace sd::sim {
class Simulator;
}

namespace quellon_tool {

class Session {
 public:
  Session();
  ~Session();  // closes the link, disposes the instance, stops the simulator
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Creates the instance and opens the link. False after saying on stderr
  // why it failed and what to do; when only the link failed, the instance
  // stays (handle() is not 0) and reconnect() can try again.
  bool open(const Connection& connection);
  // Opens the link again on the same instance (after it was lost); false
  // with the reason in `why`.
  bool reconnect(std::string& why);

  // What the link goes to, for messages: "HOST:PORT", "COM3 (/dev/ttyS2)",
  // the --port path or "USB device N".
  std::string describe() const;

  TQuellonHandle handle() const { return handle_; }
  // The address requests go to: --target, else the signal processor.
  int target() const { return target_; }
  // The simulator when --sim started one, else null.
  sd::sim::Simulator* simulator() { return sim_.get(); }

 private:
  bool connect(std::string& why);
  std::string explain(int32_t err) const;

  Connection conn_;
  std::string address_;  // --tcp's host as a dotted IPv4 address
  int tcp_port_ = 0;
  PortLink port_link_;    // --port's device as a COM port number
  TQuellonHandle handle_ = 0;
  int target_ = ID_DSP;
  std::unique_ptr<sd::sim::Simulator> sim_;
};

}  // namespace quellon_tool
