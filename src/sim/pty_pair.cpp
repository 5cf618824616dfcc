/*
 * Opens a raw pseudo-terminal pair for the simulator, keeping both ends open until close(), which
 * also runs before each new open and after a failed one.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/posix_link.h"

namespace sd::sim {

bool PtyPair::open(std::string& error) {
  close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    // The text is built before close(), whose own system calls may change errno.
    error = std::string("pseudo-terminal: ") + std::strerror(errno);
    close();
    return false;
  }
  path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0) {
    // close() also clears path_, so the message has to be put together first.
    error = "open " + path_ + ": " + std::strerror(errno);
    close();
    return false;
  }
  // Raw: no echo of what the device sends, no line editing, no translation.
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyPair::close() {
  close_fd(slave_);
  close_fd(master_);
  path_.clear();
}

}  // namespace sd::sim
