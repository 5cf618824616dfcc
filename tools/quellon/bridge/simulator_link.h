// The TCP connection to a golf simulator: the bridge is the client. Small
// objects go out at once (TCP_NODELAY), each in one send; replies are read
// without blocking when poll says they are there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace quellon_tool::bridge {

class SimulatorLink {
 public:
  SimulatorLink() = default;
  ~SimulatorLink() { close(); }
  SimulatorLink(const SimulatorLink&) = delete;
  SimulatorLink& operator=(const SimulatorLink&) = delete;
  // Takes over the other's connection (a new one, connected without holding a lock).
  SimulatorLink& operator=(SimulatorLink&& other) noexcept;

  // Resolves `host` (a name or an IPv4 address) and connects within `timeout`.
  // `wake_fd` (an event counter) is drained while waiting; when it fires with
  // `stop` set the attempt ends early. False with the reason in `error`.
  bool connect(const std::string& host, int port, std::chrono::milliseconds timeout, int wake_fd,
               const std::atomic<bool>& stop, std::string& error);
  void close();
  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Sends the whole text, waiting for room at most `timeout` (a simulator that
  // does not read). False with the reason in `error`; the link is then unusable.
  bool send(std::string_view text, std::chrono::milliseconds timeout, std::string& error);
  // What has arrived, without waiting: the byte count, 0 when the simulator
  // closed the connection, -1 on an error (reason in `error`), -2 when nothing is waiting.
  long receive(char* buffer, std::size_t capacity, std::string& error);

 private:
  int fd_ = -1;
};

}  // namespace quellon_tool::bridge
