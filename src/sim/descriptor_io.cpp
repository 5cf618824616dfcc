/*
 * Provides a pipe whose read end turns readable on wake, and writes whole buffers to a descriptor
 * within a time limit. Both pipe ends are non-blocking, so drain stops once the pipe is empty;
 * write_all resumes after partial writes and polls when it cannot go on.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "sim/posix_link.h"

namespace sd::sim {

WakePipe::WakePipe() {
  if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
}

WakePipe::~WakePipe() {
  close_fd(fds_[0]);
  close_fd(fds_[1]);
}

void WakePipe::wake() {
  const std::uint8_t b = 1;
  [[maybe_unused]] const ssize_t n = ::write(fds_[1], &b, 1);  // a full pipe is awake already
}

void WakePipe::drain() {
  std::uint8_t buf[64];
  while (::read(fds_[0], buf, sizeof buf) > 0) {
  }
}

bool write_all(int fd, bool is_socket, const std::uint8_t* data, std::size_t n, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (n > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t w = is_socket ? ::send(fd, data, n, MSG_NOSIGNAL) : ::write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    // Worked out again each round, so all waits share one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return true;
}

// Stores -1 through the reference, so a second call does nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace sd::sim
