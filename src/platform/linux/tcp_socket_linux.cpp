/*
 * Runs a TCP client connection with a time limit on connecting and sending. The connect is
 * non-blocking and waits against a deadline; afterwards the descriptor is blocking again, so
 * receive and send_all pass MSG_DONTWAIT on each call. Sending repeats until the bytes are all
 * taken or the time is up. The descriptor is stored only once the connect has fully succeeded.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/linux/descriptor_wait.h"

namespace sd::platform {

std::uint32_t parse_ipv4_address(const char* text) {
  if (text == nullptr) return kInvalidIpv4Address;
  return static_cast<std::uint32_t>(::inet_addr(text));
}

std::uint16_t host_to_network_u16(std::uint16_t value) { return htons(value); }
std::uint16_t network_to_host_u16(std::uint16_t value) { return ntohs(value); }

bool TcpSocket::connect(std::uint32_t address, std::uint16_t port, int timeout_ms) {
  close();
  if (InjectedFailure(Fault::kOpen)) return false;
  // Non-blocking, so that a peer that never answers costs the deadline and
  // not the system's own limit (minutes on Linux).
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) return false;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  // Port and address arrive in network byte order already, so they are not converted again.
  peer.sin_port = port;
  peer.sin_addr.s_addr = address;
  // A timeout of zero or less puts the deadline at the present moment, so only a connect that
  // completes at once succeeds.
  const std::uint64_t deadline =
      performance_counter_ns() + static_cast<std::uint64_t>(timeout_ms > 0 ? timeout_ms : 0) * 1000000u;
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
  // An interrupted connect carries on in the background, so EINTR is waited out like EINPROGRESS
  // and the call is not repeated.
  if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
    // Under way: wait for the outcome until the deadline.
    for (;;) {
      // Worked out anew in each round, so that interruptions do not lengthen the total wait.
      const int left = linux_backend::ms_until(deadline);
      if (left <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, left);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      int error = 0;
      socklen_t len = sizeof error;
      // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for success.
      connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
      break;
    }
  }
  // Back to blocking mode: every later call says for itself whether it waits.
  const int flags = connected ? ::fcntl(fd, F_GETFL) : -1;
  if (!connected || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TcpSocket::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

IoReadiness TcpSocket::wait_readable(const WakeEvent& stop) const {
  if (fd_ < 0) return stop.wait(-1) ? IoReadiness::kWoken : IoReadiness::kTimedOut;
  return linux_backend::wait_descriptor(fd_, POLLIN, &stop, -1);
}

long TcpSocket::receive(std::uint8_t* buffer, std::size_t capacity) {
  if (fd_ < 0 || InjectedFailure(Fault::kRead)) return -1;
  // A recv with no room returns 0, which would be taken for the end of the stream further down.
  if (capacity == 0) return 0;
  const ssize_t n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
  if (n > 0) return static_cast<long>(n);
  if (n == 0) return kEndOfStream;
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

bool TcpSocket::send_all(const std::uint8_t* data, std::size_t count) {
  if (fd_ < 0 || InjectedFailure(Fault::kWrite)) return false;
  // 500 bytes get 525 ms in total, however many sends they take.
  const std::uint64_t deadline = linux_backend::write_deadline_ns(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::send(fd_, data + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const int left = linux_backend::ms_until(deadline);
    if (left <= 0) return false;
    if (linux_backend::wait_descriptor(fd_, POLLOUT, nullptr, left) == IoReadiness::kTimedOut) return false;
  }
  return true;
}

void TcpSocket::shutdown() {
  // The descriptor stays open, so its number cannot be reused while another thread is still
  // working with it; close() releases it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace sd::platform
