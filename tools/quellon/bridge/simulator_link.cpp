/*
 * Wraps one IPv4 TCP socket whose descriptor is -1 while there is no connection. The socket is
 * non-blocking, so connect() and send() wait in poll() against a fixed deadline, while receive()
 * returns at once. connect() closes an earlier connection first and stores the new descriptor only
 * on success.
 */
#include "simulator_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quellon_tool::bridge {

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped to 0 because poll() takes a negative timeout as no limit.
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

SimulatorLink& SimulatorLink::operator=(SimulatorLink&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    // Ownership moves with the descriptor; otherwise the other object's destructor would close the
    // connection taken over here.
    other.fd_ = -1;
  }
  return *this;
}

void SimulatorLink::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SimulatorLink::connect(const std::string& host, int port, std::chrono::milliseconds timeout, int wake_fd,
                            const std::atomic<bool>& stop, std::string& error) {
  close();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
    return false;
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc != 0 && errno == EINPROGRESS) {
    const auto deadline = Clock::now() + timeout;
    // With a negative `wake_fd` only the first entry is polled, and the second keeps its revents
    // of 0.
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    for (;;) {
      const int ready = ::poll(fds, wake_fd >= 0 ? 2 : 1, remaining_ms(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0 && (fds[1].revents & POLLIN) != 0 && !stop) {
        // Another wake-up (a shot, a change of the radar): the caller looks at everything afterwards.
        std::uint64_t count = 0;
        // Reading resets the counter. If it stayed set, poll() would return at once each time and
        // the loop would spin until the deadline.
        if (::read(wake_fd, &count, sizeof count) < 0) {
          // Already drained.
        }
        // The same poll() may have reported the socket too, so the wait goes on only if the socket
        // has nothing to tell.
        if ((fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0) continue;
      } else if (ready <= 0 || stop) {
        ::close(fd);
        error = ready == 0 ? "no answer within " + std::to_string(timeout.count()) + " ms" : "stopped";
        return false;
      }
      break;
    }
    // A failed attempt also wakes poll(), so SO_ERROR decides whether the connection was made. Its
    // value goes into errno for the shared error path below.
    int so_error = 0;
    socklen_t len = sizeof so_error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
    errno = so_error;
    rc = so_error == 0 ? 0 : -1;
  }
  if (rc != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool SimulatorLink::send(std::string_view text, std::chrono::milliseconds timeout, std::string& error) {
  if (fd_ < 0) {
    error = "not connected";
    return false;
  }
  const auto deadline = Clock::now() + timeout;
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the process. The call may take only part of the text, so `done` marks where
    // the next one starts.
    const ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      const int ready = ::poll(&p, 1, remaining_ms(deadline));
      // Retrying does not extend the wait, since the time left is computed from the same deadline.
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      error = "the simulator takes no data";
      return false;
    }
    error = std::strerror(errno);
    return false;
  }
  return true;
}

long SimulatorLink::receive(char* buffer, std::size_t capacity, std::string& error) {
  if (fd_ < 0) return 0;
  for (;;) {
    // `capacity` must be above 0: a zero-length read returns 0, which callers take as a closed
    // connection.
    const ssize_t n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
    error = std::strerror(errno);
    return -1;
  }
}

}  // namespace quellon_tool::bridge
