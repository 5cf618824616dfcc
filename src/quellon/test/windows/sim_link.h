// The native simulators that cmake/wine/with-radarsim starts beside a Windows
// test program: where to reach them, and a Win32 event to wait on with a deadline.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace sd::wine_test {

// "127.0.0.1" and the port of the TCP simulator; port 0 when there is none.
struct TcpSim {
  std::string address;
  std::uint16_t port = 0;
};

inline TcpSim tcp_sim() {
  const char* text = std::getenv("SPORTDEVICE_SIM_TCP");
  if (text == nullptr) return {};
  const std::string s = text;
  const auto colon = s.rfind(':');
  if (colon == std::string::npos) return {};
  return {s.substr(0, colon), static_cast<std::uint16_t>(std::atoi(s.c_str() + colon + 1))};
}

// The COM port number that leads to the pty simulator; 0 when there is none.
inline int com_sim() {
  const char* text = std::getenv("SPORTDEVICE_SIM_COM");
  return text != nullptr ? std::atoi(text) : 0;
}

class Signal {
 public:
  Signal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Signal() { CloseHandle(event_); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void set() { SetEvent(event_); }
  void reset() { ResetEvent(event_); }
  bool wait(DWORD timeout_ms) const { return WaitForSingleObject(event_, timeout_ms) == WAIT_OBJECT_0; }

 private:
  HANDLE event_;
};

}  // namespace sd::wine_test
