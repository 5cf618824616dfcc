#include "output_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quellon_tool {

OutputWatch::OutputWatch(StopSignals& signals) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this, &signals] {
    // No events asked on stdout: poll reports only its error and hang-up
    // (a pipe whose reader left); a terminal or file never wakes it.
    pollfd fds[2] = {{STDOUT_FILENO, 0, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
      const int n = ::poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || (fds[1].revents & (POLLIN | POLLHUP)) != 0) return;
      if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        signals.request_stop();
        return;
      }
    }
  });
}

OutputWatch::~OutputWatch() {
  if (wake_[1] >= 0) {
    const char end = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &end, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (const int fd : wake_)
    if (fd >= 0) ::close(fd);
}

}  // namespace quellon_tool
