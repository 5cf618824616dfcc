// Test helper: a TCP listener on 127.0.0.1 (system-chosen port) and the peer
// side of the connections it accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sd::testing {

class PeerConnection {
 public:
  explicit PeerConnection(int fd) : fd_(fd) {}
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  bool send(const std::vector<std::uint8_t>& bytes);
  // Receives until `count` bytes are in, the stream ends or `timeout_ms` has passed.
  std::vector<std::uint8_t> receive(std::size_t count, int timeout_ms);
  // Receives whatever arrives within `timeout_ms` or until the stream ends.
  std::vector<std::uint8_t> receive_for(int timeout_ms);
  // True when the other side closed the stream within `timeout_ms` (data is drained).
  bool wait_end_of_stream(int timeout_ms);
  // Closes normally, or with a reset (the other side's receive then fails).
  void close();
  void reset();
  // Shrinks the receive buffer so that a peer that stops reading fills up quickly.
  void shrink_receive_buffer();
  int native_handle() const { return fd_; }

 private:
  int fd_;
};

class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::uint16_t port() const { return port_; }                 // host byte order
  std::uint16_t port_network_order() const;
  static std::uint32_t address_network_order();                // 127.0.0.1
  // Accepts one connection within `timeout_ms`; null when none came.
  std::unique_ptr<PeerConnection> accept(int timeout_ms);
  void close();

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A listener on 127.0.0.1 that never accepts and whose accept queue is full:
// a further connect gets no answer (the system drops its attempts), like a
// peer whose backlog is full or an address that never answers.
class FullListener {
 public:
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  // True once a connect was seen to hang.
  bool ok() const { return full_; }
  std::uint16_t port() const { return port_; }  // host byte order
  std::uint16_t port_network_order() const;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  bool full_ = false;
  std::vector<int> clients_;
};

}  // namespace sd::testing
