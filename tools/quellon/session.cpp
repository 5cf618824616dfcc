/*
 * Opens one device link and keeps what is needed to open it again. open() prepares the chosen kind
 * of link (starting a simulator, resolving a host or making a port link), creates the library
 * instance and calls connect(). reconnect() closes the link and repeats just connect(), so the
 * instance, the resolved address and the simulator carry over. Failures pass through explain(),
 * which prefers a specific cause to the library's error text.
 */
#include "session.h"

#include <chrono>
#include <cstdio>

#include "open_failure.h"
#include "platform/serial_port.h"
#include "sim/boot_manager.h"
#include "sim/simulator.h"

namespace quellon_tool {

Session::Session() = default;

Session::~Session() {
  // The link is closed and the instance disposed while the simulator still runs, so the
  // connection's other end does not vanish first.
  if (handle_ != 0) {
    CloseComms(handle_);
    DisposeInstance(handle_);
  }
  if (sim_) sim_->stop();
}

bool Session::open(const Connection& c) {
  // Copied because connect(), describe() and explain() need it long after open() returns.
  conn_ = c;
  // A negative target keeps the default, ID_DSP.
  if (c.target >= 0) target_ = c.target;
  std::string why;
  if (c.link == Link::Sim) {
    sim_ = std::make_unique<sd::sim::Simulator>();
    sd::sim::ShotSettings shots = sim_->shot_settings();
    shots.delay = std::chrono::seconds(3);  // a swing every few seconds with a host that re-arms
    shots.send_club = true;
    sim_->set_shot_settings(shots);
    // Boot managers of both processors, so `firmware write` has a peer.
    sd::sim::install_boot_manager(*sim_, std::make_shared<sd::sim::BootManager>(sd::sim::BootManagerConfig{}));
    // Port 0 asks the system for a free port, so several simulators can run side by side; the
    // returned number is the one to connect to.
    tcp_port_ = sim_->start_tcp("127.0.0.1", 0);
    if (tcp_port_ <= 0) {
      std::fprintf(stderr, "quellon: could not start the simulator: %s\n", sim_->last_error().c_str());
      return false;
    }
    address_ = "127.0.0.1";
  } else if (c.link == Link::Tcp) {
    // Resolved once: a later reconnect() uses the same address even if the name has moved.
    if (!resolve_ipv4(c.host, address_, why)) {
      std::fprintf(stderr, "quellon: %s\n", why.c_str());
      return false;
    }
    tcp_port_ = c.tcp_port;
  } else if (c.link == Link::Port && !port_link_.create(c.path, why)) {
    std::fprintf(stderr, "quellon: %s\n", why.c_str());
    return false;
  }
  int32_t err = errZero;
  handle_ = NewInstance(0, &err);
  if (handle_ == 0) {
    std::fprintf(stderr, "quellon: creating an instance: %s\n", ErrorText(err));
    return false;
  }
  if (!connect(why)) {
    std::fprintf(stderr, "quellon: %s\n", why.c_str());
    return false;
  }
  return true;
}

bool Session::reconnect(std::string& why) {
  CloseComms(handle_);
  return connect(why);
}

bool Session::connect(std::string& why) {
  int32_t err = errZero;
  bool ok = false;
  if (conn_.link == Link::Tcp || conn_.link == Link::Sim) {
    ok = OpenTCPComms(handle_, static_cast<uint8_t>(target_), address_.c_str(), static_cast<uint16_t>(tcp_port_), &err);
  } else {
    TCommInfo comm{};
    // One number carries both kinds of device. USB devices count down from -1 (device 0 becomes
    // -1, device 1 becomes -2), COM ports keep their own number, and a device path uses the number
    // its private link was made for.
    comm.DeviceNo = conn_.link == Link::Usb ? -conn_.device - 1
                    : conn_.link == Link::Port ? PortLink::kNumber
                                               : conn_.device;
    comm.BaudRate = conn_.baud;
    comm.TargetID = static_cast<uint8_t>(target_);
    ok = OpenComms(handle_, &comm, &err);
  }
  if (!ok) {
    why = explain(err);
    return false;
  }
  // Runs after either way of opening, so requests go to target() again after a reconnect as well.
  SetTargetID(handle_, static_cast<uint8_t>(target_));
  return true;
}

std::string Session::describe() const {
  switch (conn_.link) {
    case Link::Tcp:
    // Shows the host as the user gave it and falls back to the numeric address when there is none.
    case Link::Sim: return (conn_.host.empty() ? address_ : conn_.host) + ":" + std::to_string(tcp_port_);
    case Link::Com:
      return "COM" + std::to_string(conn_.device) + " (" + sd::platform::com_port_device_path(conn_.device) + ")";
    case Link::Port: return conn_.path;
    case Link::Usb: return "USB device " + std::to_string(conn_.device);
    case Link::None: break;
  }
  return "";
}

std::string Session::explain(int32_t err) const {
  std::string why;
  switch (conn_.link) {
    case Link::Tcp:
    case Link::Sim: why = explain_tcp_failure(address_, tcp_port_); break;
    case Link::Com:
      why = explain_serial_failure(sd::platform::com_port_device_path(conn_.device));
      // The prefix is added just to a found cause; on an empty one it would hide the fallback at
      // the end.
      if (!why.empty()) why = "COM" + std::to_string(conn_.device) + ": " + why;
      break;
    case Link::Port: why = explain_serial_failure(conn_.path); break;
    case Link::Usb:
      why = explain_usb_failure();
      if (why.empty()) why = "no USB device " + std::to_string(conn_.device) + " answers; quellon list shows them";
      break;
    case Link::None: break;
  }
  // An empty `why` means that no specific cause was found, so the library's error text is used.
  return why.empty() ? "cannot open " + describe() + ": " + ErrorText(err) : why;
}

}  // namespace quellon_tool
