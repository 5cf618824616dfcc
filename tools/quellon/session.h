// One connection to a radar through libquellon, opened from the command
// line's connection options. With --sim the device simulator runs in this
// process on a loopback port and the session connects to it over TCP.
#pragma once

#include <memory>
#include <string>

#include "quellon.h"
#include "tool_options.h"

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

  // Creates the instance and opens the link. False with the library's error
  // code in `err` (or -1 and a text in `message` for problems of the tool).
  bool open(const Options& options, int32_t& err, std::string& message);

  // Closes the link and opens it again as open() did (the radar came back).
  bool reopen(int32_t& err);

  TQuellonHandle handle() const { return handle_; }
  // The address requests go to: --target, else the signal processor.
  int target() const { return target_; }
  // The simulator when --sim started one, else null.
  sd::sim::Simulator* simulator() { return sim_.get(); }

 private:
  TQuellonHandle handle_ = 0;
  int target_ = ID_DSP;
  bool tcp_ = false;   // the link open() chose: TCP to host_:port_, or comm_
  std::string host_;
  int port_ = 0;
  TCommInfo comm_{};
  std::unique_ptr<sd::sim::Simulator> sim_;
};

}  // namespace quellon_tool
