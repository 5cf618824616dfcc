/*
 * Runs a TCP connection on a non-blocking socket, with deadlines of its own for connecting and
 * sending. connect() ties the socket to a Winsock event that wait_readable() waits on beside the
 * stop request; receive() then takes what is there without blocking. Sending waits in select()
 * instead, so a writer does not consume the reader's event. The socket and its SocketBackend are
 * created together in connect() and released together in close().
 */
#include "platform/tcp_socket.h"

#include <algorithm>
#include <memory>

#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/win32/windows_api.h"
#include "platform/win32/winsock_session.h"

namespace sd::platform {

namespace {

// Kept beside a connected socket: the socket library for its lifetime, and
// the event Winsock signals when something can be received or the peer closed.
struct SocketBackend {
  // Members are destroyed after the destructor's body, so the event is closed while the session
  // still exists.
  win32_backend::WinsockSession session;
  WSAEVENT ready = WSA_INVALID_EVENT;
  ~SocketBackend() {
    if (ready != WSA_INVALID_EVENT) WSACloseEvent(ready);
  }
};

SOCKET as_socket(std::intptr_t value) { return static_cast<SOCKET>(value); }

DWORD ms_until(std::uint64_t deadline_ns) {
  const std::uint64_t now = performance_counter_ns();
  if (now >= deadline_ns) return 0;
  return static_cast<DWORD>((deadline_ns - now + 999999u) / 1000000u);
}

bool would_block(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS; }

}  // namespace

std::uint32_t parse_ipv4_address(const char* text) {
  if (text == nullptr) return kInvalidIpv4Address;
  win32_backend::WinsockSession session;
  return static_cast<std::uint32_t>(::inet_addr(text));
}

std::uint16_t host_to_network_u16(std::uint16_t value) {
  // Swaps the two bytes: 5000 is 0x1388 and becomes 0x8813. Swapping twice restores the value, so
  // the reverse function can reuse this one.
  return static_cast<std::uint16_t>(((value & 0xFFu) << 8) | (value >> 8));  // Windows runs little-endian only
}
std::uint16_t network_to_host_u16(std::uint16_t value) { return host_to_network_u16(value); }

// Both address and port must already be in network byte order; they go into the socket address
// unchanged.
bool TcpSocket::connect(std::uint32_t address, std::uint16_t port, int timeout_ms) {
  close();
  if (InjectedFailure(Fault::kOpen)) return false;
  auto backend = std::make_unique<SocketBackend>();
  if (!backend->session.started()) return false;
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = port;
  peer.sin_addr.s_addr = address;
  // Non-blocking from the start (the event selection makes it so), so the
  // connect waits for the deadline and not for the system's own limit.
  backend->ready = WSACreateEvent();
  bool ok = backend->ready != WSA_INVALID_EVENT && WSAEventSelect(s, backend->ready, FD_READ | FD_CLOSE) == 0;
  if (ok && ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    // A non-blocking connect normally reports "would block" while it is under way; other errors
    // are final.
    ok = would_block(WSAGetLastError());
    if (ok) {
      const std::uint64_t deadline =
          performance_counter_ns() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0) * 1000000ull;
      const DWORD left = ms_until(deadline);
      fd_set connected;
      FD_ZERO(&connected);
      FD_SET(s, &connected);
      fd_set failed;
      FD_ZERO(&failed);
      FD_SET(s, &failed);
      // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us. A
      // timeout of zero or less makes this a single poll.
      timeval limit{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
      // Winsock reports a refused connection in the exception set, so waiting for writability
      // alone would sit out the whole timeout.
      ok = ::select(0, nullptr, &connected, &failed, &limit) > 0 && FD_ISSET(s, &connected) && !FD_ISSET(s, &failed);
    }
  }
  if (!ok) {
    closesocket(s);
    return false;
  }
  fd_ = static_cast<std::intptr_t>(s);
  // Ownership passes to the raw pointer here; close() deletes it. On the failure paths above, the
  // unique_ptr still frees the record.
  backend_ = backend.release();
  return true;
}

void TcpSocket::close() {
  if (!is_open()) return;
  // The socket is closed before the record that holds its event and the Winsock session.
  closesocket(as_socket(fd_));
  fd_ = kNoNativeHandle;
  delete static_cast<SocketBackend*>(backend_);
  backend_ = nullptr;
}

IoReadiness TcpSocket::wait_readable(const WakeEvent& stop) const {
  if (!is_open()) return stop.wait(-1) ? IoReadiness::kWoken : IoReadiness::kTimedOut;
  if (stop.signalled()) return IoReadiness::kWoken;
  // Data, the end of the stream or a failure already waiting: read now.
  char probe = 0;
  // Peeking leaves the byte in place for receive(). A result of 0 is the end of the stream, which
  // counts as ready too.
  const int peeked = ::recv(as_socket(fd_), &probe, 1, MSG_PEEK);
  if (peeked >= 0 || !would_block(WSAGetLastError())) return IoReadiness::kReady;
  auto* backend = static_cast<SocketBackend*>(backend_);
  // The stop event sits at index 0 because the wait reports the lowest signalled index, so a stop
  // wins over data.
  const HANDLE handles[2] = {reinterpret_cast<HANDLE>(stop.native_handle()), backend->ready};
  const DWORD r = stop.valid() ? WaitForMultipleObjects(2, handles, FALSE, INFINITE)
                               : WaitForSingleObject(backend->ready, INFINITE);
  if (stop.valid() && r == WAIT_OBJECT_0) return IoReadiness::kWoken;
  // The next receive re-arms the notification, so nothing that arrives after it is missed.
  WSAResetEvent(backend->ready);
  // Ready is only a hint: receive() may still find nothing and return 0, and the caller then waits
  // again.
  return IoReadiness::kReady;
}

long TcpSocket::receive(std::uint8_t* buffer, std::size_t capacity) {
  if (!is_open() || InjectedFailure(Fault::kRead)) return -1;
  if (capacity == 0) return 0;
  // recv takes an int length, so larger capacities are capped at 2^30.
  const int wanted = static_cast<int>(std::min<std::size_t>(capacity, 1u << 30));
  const int n = ::recv(as_socket(fd_), reinterpret_cast<char*>(buffer), wanted, 0);
  if (n > 0) return n;
  if (n == 0) return kEndOfStream;
  // 0 means nothing has arrived yet and -1 a failure; an orderly close by the peer has its own
  // value, kEndOfStream.
  return would_block(WSAGetLastError()) ? 0 : -1;
}

bool TcpSocket::send_all(const std::uint8_t* data, std::size_t count) {
  if (!is_open() || InjectedFailure(Fault::kWrite)) return false;
  const SOCKET s = as_socket(fd_);
  // One deadline covers the whole call, however many pieces it takes: 1000 bytes get 1025 ms. On
  // failure, part of the data may already have been sent.
  const std::uint64_t deadline = performance_counter_ns() + (count + 25u) * 1000000ull;
  std::size_t done = 0;
  while (done < count) {
    const int chunk = static_cast<int>(std::min<std::size_t>(count - done, 1u << 30));
    const int n = ::send(s, reinterpret_cast<const char*>(data + done), chunk, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && !would_block(WSAGetLastError())) return false;
    const DWORD left = ms_until(deadline);
    if (left == 0) return false;
    // Room to send: select, which leaves the reader's readiness event alone.
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval limit{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    const int r = ::select(0, nullptr, &writable, &failed, &limit);
    if (r == 0 || FD_ISSET(s, &failed)) return false;
  }
  return true;
}

void TcpSocket::shutdown() {
  // Ends traffic in both directions but keeps the handle and the backend, which close() still has
  // to release.
  if (is_open()) ::shutdown(as_socket(fd_), SD_BOTH);
}

}  // namespace sd::platform
