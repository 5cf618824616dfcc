// Winsock 2.2 for as long as someone needs it: started by the first session
// of the process and stopped by the last one.
#pragma once

namespace sd::platform::win32_backend {

class WinsockSession {
 public:
  WinsockSession();
  ~WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

  // False when the socket library could not be started.
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace sd::platform::win32_backend
