/*
 * Drives a serial port through a non-blocking descriptor and terminal ioctls. Opening claims the
 * port, saves its line settings and switches it to raw mode; closing drains the output for a
 * limited time and puts the saved settings back. A speed change also starts from the saved
 * settings, so they must exist for as long as the descriptor is open. Reads return at once, while
 * writes alternate between writing and waiting for room until a deadline that grows with the byte
 * count.
 */
#include "platform/serial_port.h"

// termios2 and BOTHER come from the kernel headers, which cannot be mixed with <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fault_injection.h"
#include "platform/linux/descriptor_wait.h"

namespace sd::platform {

struct SerialPort::SavedSettings {
  termios2 settings{};
};

namespace {

struct NamedRate {
  int baud;
  tcflag_t code;
};
constexpr NamedRate kNamedRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Speeds outside the table, such as 250000, become BOTHER, which makes the kernel take the number
// from c_ispeed and c_ospeed.
tcflag_t rate_code(int baud) {
  for (const NamedRate& r : kNamedRates)
    if (r.baud == baud) return r.code;
  return BOTHER;
}

// Raw mode: no canonical input, echo, signals, software flow control, CR/LF
// translation or output processing; 8N1, receiver on, modem lines ignored.
termios2 raw_8n1(const termios2& found, int baud) {
  termios2 t = found;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                      IXANY | INPCK | IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  // Both copies of the speed bits are cleared: old output bits would mix with the new code, and
  // old input bits would stop the input speed from following the output.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= CS8 | CLOCAL | CREAD | rate_code(baud);  // input speed follows the output speed
  t.c_ispeed = static_cast<speed_t>(baud);
  t.c_ospeed = static_cast<speed_t>(baud);
  // With both at zero a read returns at once, with zero bytes when nothing is buffered. That is
  // why read() has to ask poll whether the device has hung up.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

// Repeats a call that a signal interrupted, so that EINTR is not taken for a refusal by the port.
int ioctl_retry(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ::ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

std::string com_port_device_path(int com_number) {
  if (com_number < 1) return {};
  const std::string number = std::to_string(com_number);
  if (const char* dir = std::getenv("SPORTDEVICE_COMPORT_DIR"); dir != nullptr && *dir != '\0') {
    std::string link = std::string(dir) + "/com" + number;
    struct stat st{};
    // lstat looks at the link itself, so a link whose target is missing is still returned and the
    // open fails, instead of falling back to another device.
    if (::lstat(link.c_str(), &st) == 0) return link;
  }
  // COM ports count from 1 and the nodes from 0: COM5 is /dev/ttyUSB4.
  return "/dev/ttyUSB" + std::to_string(com_number - 1);
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(int com_number, int baud) {
  close();
  if (baud <= 0 || InjectedFailure(Fault::kOpen)) return false;
  const std::string path = com_port_device_path(com_number);
  if (path.empty()) return false;
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
  // becoming the process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;

  auto saved = std::make_unique<SavedSettings>();
  // flock keeps out other users even where TIOCEXCL does not (privileged processes).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl_retry(fd, TIOCEXCL, nullptr) != 0) {
    ::close(fd);  // the port is someone else's, or not a terminal: leave it as it is
    return false;
  }
  bool ok = ::ioctl(fd, TCFLSH, TCIOFLUSH) == 0 && ioctl_retry(fd, TCGETS2, &saved->settings) == 0;
  if (ok) {
    termios2 raw = raw_8n1(saved->settings, baud);
    ok = ioctl_retry(fd, TCSETS2, &raw) == 0;
  }
  if (!ok) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return false;
  }
  // The members are set only after each step has succeeded, so a failed open leaves the object
  // closed.
  fd_ = fd;
  saved_ = std::move(saved);
  return true;
}

void SerialPort::close() {
  if (fd_ < 0) return;
  int pending = 0;
  if (::ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0) {
    // 100 queued bytes get 125 ms to drain.
    const std::uint64_t deadline = linux_backend::write_deadline_ns(static_cast<std::uint64_t>(pending));
    while (linux_backend::ms_until(deadline) > 0 && ::ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0) {
      // Polling no descriptors is simply a sleep of 1 ms between two looks at the queue.
      pollfd none{};
      ::poll(&none, 0, 1);
    }
    if (pending > 0) ::ioctl(fd_, TCFLSH, TCOFLUSH);
  }
  // Comes after the drain, because bytes still queued would otherwise go out with the restored
  // settings.
  ioctl_retry(fd_, TCSETS2, &saved_->settings);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  saved_.reset();
}

bool SerialPort::set_baud(int baud) {
  if (fd_ < 0 || baud <= 0) return false;
  termios2 raw = raw_8n1(saved_->settings, baud);
  return ioctl_retry(fd_, TCSETS2, &raw) == 0;
}

IoReadiness SerialPort::wait_readable(const WakeEvent& stop) const {
  // With no port open, only the stop request can end the wait; kTimedOut here means that this wait
  // itself failed.
  if (fd_ < 0) return stop.wait(-1) ? IoReadiness::kWoken : IoReadiness::kTimedOut;
  return linux_backend::wait_descriptor(fd_, POLLIN, &stop, -1);
}

long SerialPort::read(std::uint8_t* buffer, std::size_t capacity) {
  if (fd_ < 0 || InjectedFailure(Fault::kRead)) return -1;
  const ssize_t n = ::read(fd_, buffer, capacity);
  if (n > 0) return static_cast<long>(n);
  if (n < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  // Nothing read: either simply nothing buffered, or the device has hung up.
  pollfd p{static_cast<int>(fd_), POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
  return 0;
}

bool SerialPort::write_all(const std::uint8_t* data, std::size_t count) {
  if (fd_ < 0 || InjectedFailure(Fault::kWrite)) return false;
  // One deadline covers the whole buffer: 1000 bytes get 1025 ms, and partial writes do not extend
  // it.
  const std::uint64_t deadline = linux_backend::write_deadline_ns(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const int left = linux_backend::ms_until(deadline);
    if (left <= 0) return false;
    // kReady may also stand for an error on the port; the next write then reports it.
    if (linux_backend::wait_descriptor(fd_, POLLOUT, nullptr, left) == IoReadiness::kTimedOut) return false;
  }
  return true;
}


}  // namespace sd::platform
