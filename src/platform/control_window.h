// The legacy radar library's control window and the message pump of the
// thread that owns it.
//
// On Windows it is a real window (class "TControlForm", caption
// "ControlForm (DLL)", a tool window that stays on top, client area 710 x 503,
// hidden until shown), created on the thread that first asks for it; without
// a desktop it is a message-only window. Input on the watched serial port
// reaches it as a window message, so received bytes are handled on the
// window's thread: inside a request's pump, or in the host's own message loop
// between requests. Elsewhere there is no window: pumps_messages() is false
// and the library waits on the port itself.
#pragma once

#include <functional>
#include <memory>

#include "platform/serial_port.h"

namespace sd::platform {

class ControlWindow {
 public:
  ControlWindow();
  ~ControlWindow();
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  // Whether received bytes arrive as window messages (then requests pump).
  bool pumps_messages() const;

  // Creates the window on the calling thread, once.
  void ensure_created();
  void set_visible(bool visible);
  bool visible() const { return visible_; }

  // From now on `on_input` runs on the window's thread each time `port` has
  // input (or has failed); it reads what is there and returns false when the
  // port failed, which ends the watch. Replaces an earlier watch.
  void watch(SerialPort& port, std::function<bool()> on_input);
  // Ends the watch; returns once nothing touches the port any more.
  void stop_watching();

  // Dispatches the calling thread's window messages until done() is true or
  // timeout_ms have passed, sleeping in between until a message arrives.
  void pump(int timeout_ms, const std::function<bool()>& done);

 private:
  struct Backend;
  std::unique_ptr<Backend> backend_;
  bool visible_ = false;
};

}  // namespace sd::platform
