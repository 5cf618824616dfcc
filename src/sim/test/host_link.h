// The host end of a simulator link for tests: a plain TCP socket or the pty
// slave, read through the project's frame parser. Every wait has a deadline.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace sd::sim::test {

class HostLink : public FrameSink {
 public:
  ~HostLink() { close(); }

  bool connect_tcp(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socket_ = true;
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }

  bool open_pty(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
    return true;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool send(const TRadarMessage& m) {
    FrameEncoder e;
    if (!e.TxMessage(m)) return false;
    return send_bytes(e.data(), static_cast<std::size_t>(e.size()));
  }
  bool send_bytes(const std::uint8_t* p, std::size_t n) {
    return (socket_ ? ::send(fd_, p, n, MSG_NOSIGNAL) : ::write(fd_, p, n)) == static_cast<ssize_t>(n);
  }
  // A request to `to` (0x30 or 0x40) with the given payload.
  bool request(std::uint8_t to, std::uint8_t type, std::vector<std::uint8_t> data = {}) {
    TRadarMessage m{};
    m.Destination = to;
    m.MsgType = type;
    m.Size = static_cast<std::uint16_t>(data.size());
    if (!data.empty()) std::memcpy(m.Data, data.data(), data.size());
    return send(m);
  }

  // The next frame of `type` (any type when 0); frames of other types before
  // it stay queued. False when none arrives in time.
  bool receive(TRadarMessage& out, std::uint8_t type = 0,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (auto it = frames_.begin(); it != frames_.end(); ++it) {
        if (type == 0 || (it->MsgType & 0x7F) == type) {
          out = *it;
          frames_.erase(it);
          return true;
        }
      }
      if (!pump_until(deadline)) return false;
    }
  }

  // Reads until `deadline` or until something arrives; false when the time is up or the link closed.
  bool pump_until(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    std::uint8_t buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    ++reads_;
    parser_.feed(buf, static_cast<std::size_t>(n));
    return true;
  }
  // Collects everything that arrives within `window` (used to check that nothing more comes).
  void drain_for(std::chrono::milliseconds window) {
    const auto deadline = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < deadline && !closed_) pump_until(deadline);
  }

  void frame_received(const TRadarMessage& m) override { frames_.push_back(m); }
  void framing_error(int code) override { errors.push_back(code); }

  std::vector<int> errors;
  std::deque<TRadarMessage> frames_;
  bool closed_ = false;
  int reads_ = 0;

 private:
  int fd_ = -1;
  bool socket_ = false;
  FrameParser parser_{*this, FrameParser::kMaxRxSize};
};

inline TRadarMessage ack_of(std::uint8_t type) {
  TRadarMessage m{};
  m.Destination = 0x30;
  m.MsgType = 0x15;
  m.Size = 2;
  m.Data[0] = 0x10;
  m.Data[1] = type;
  return m;
}

}  // namespace sd::sim::test
