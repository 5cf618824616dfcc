#include "session.h"

#include <chrono>

#include "sim/boot_manager.h"
#include "sim/simulator.h"

namespace quellon_tool {

Session::Session() = default;

Session::~Session() {
  if (handle_ != 0) {
    CloseComms(handle_);
    DisposeInstance(handle_);
  }
  if (sim_) sim_->stop();
}

bool Session::open(const Options& o, int32_t& err, std::string& message) {
  err = errZero;
  if (o.target >= 0) target_ = o.target;
  std::string host = o.host;
  int port = o.port;
  if (o.link == Link::Sim) {
    sim_ = std::make_unique<sd::sim::Simulator>();
    sd::sim::ShotSettings shots = sim_->shot_settings();
    shots.delay = std::chrono::milliseconds(500);  // a swing shortly after each arm
    shots.send_club = true;
    sim_->set_shot_settings(shots);
    // Boot managers of both processors, so `firmware write` has a peer.
    sd::sim::install_boot_manager(*sim_, std::make_shared<sd::sim::BootManager>(sd::sim::BootManagerConfig{}));
    port = sim_->start_tcp("127.0.0.1", 0);
    if (port <= 0) {
      message = "could not start the simulator: " + sim_->last_error();
      err = -1;
      return false;
    }
    host = "127.0.0.1";
  }
  handle_ = NewInstance(0, &err);
  if (handle_ == 0) return false;
  tcp_ = o.link == Link::Tcp || o.link == Link::Sim;
  host_ = host;
  port_ = port;
  comm_.DeviceNo = o.link == Link::Com ? o.device : -o.device - 1;
  comm_.BaudRate = o.baud;
  comm_.TargetID = static_cast<uint8_t>(target_);
  return reopen(err);
}

bool Session::reopen(int32_t& err) {
  CloseComms(handle_);
  const bool open = tcp_ ? OpenTCPComms(handle_, static_cast<uint8_t>(target_), host_.c_str(),
                                        static_cast<uint16_t>(port_), &err)
                         : OpenComms(handle_, &comm_, &err);
  if (!open) return false;
  SetTargetID(handle_, static_cast<uint8_t>(target_));
  return true;
}

}  // namespace quellon_tool
