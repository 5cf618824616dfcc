// A connected IPv4 TCP client socket, and the address helpers its callers need.
//
// Threads: one reader (wait_readable, receive) and one writer (send_all) may
// run at once; shutdown may be called from any thread to end both promptly.
// connect blocks at most until its deadline (21 s, the connection time limit
// of the systems the hosts come from).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wake_event.h"

namespace sd::platform {

// The address text parsed as inet_addr parses it: dotted forms only (one to
// four parts, decimal, octal or hex), no name resolution. Network byte order;
// the all-ones address when the text is not such an address.
std::uint32_t parse_ipv4_address(const char* text);
constexpr std::uint32_t kInvalidIpv4Address = 0xFFFFFFFFu;

std::uint16_t host_to_network_u16(std::uint16_t value);
std::uint16_t network_to_host_u16(std::uint16_t value);

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket() { close(); }
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  static constexpr int kConnectTimeoutMs = 21000;

  // Connects to address:port (both in network byte order), waiting at most
  // timeout_ms for the peer. False, and nothing open, when the socket cannot
  // be created, the connection fails or the time is up.
  bool connect(std::uint32_t address, std::uint16_t port, int timeout_ms = kConnectTimeoutMs);
  void close();
  bool is_open() const { return fd_ != kNoNativeHandle; }

  // Waits until something can be received (data, end of stream, error) or `stop` is signalled.
  IoReadiness wait_readable(const WakeEvent& stop) const;
  // Receives at most `capacity` bytes without blocking: the byte count, 0 when
  // nothing is waiting, kEndOfStream when the peer has closed the connection,
  // -1 on failure (a reset connection).
  static constexpr long kEndOfStream = -2;
  long receive(std::uint8_t* buffer, std::size_t capacity);
  // Sends all `count` bytes (never raising SIGPIPE), waiting for room until
  // 1 ms per byte + 25 ms have passed; false on failure or a short send.
  bool send_all(const std::uint8_t* data, std::size_t count);
  // Shuts both directions down: blocked sends and waits return at once.
  void shutdown();

 private:
  std::intptr_t fd_ = kNoNativeHandle;
  // What a backend keeps beside the socket while connected, where it needs
  // more (a readiness event to wait on together with the stop request).
  [[maybe_unused]] void* backend_ = nullptr;
};

}  // namespace sd::platform
