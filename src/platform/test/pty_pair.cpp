/*
 * Stands in for a serial device with a pseudo-terminal: the test acts as the device on the master
 * side, while the port under test opens the slave. The constructor opens both sides, links the
 * slave as com<number> in a fresh temporary directory and publishes that directory in the
 * environment, so the pair must exist before the port is opened. Bytes travel through write and
 * read on the master; line settings are read and changed through the pair's own slave descriptor,
 * until close_slave. The variable is process-wide and stays set after destruction, so a later pair
 * replaces an earlier one's directory.
 */
#include "platform/test/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace sd::testing {

bool LineSettings::raw_8n1() const {
  const bool input_raw = (iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT)) == 0;
  const bool output_raw = (oflag & OPOST) == 0;
  const bool local_raw = (lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0;
  // CSIZE is a mask over several bits, so the size is compared with CS8 as a whole rather than
  // tested as a flag.
  const bool eight_n_one = (cflag & CSIZE) == CS8 && (cflag & (PARENB | CSTOPB)) == 0;
  // With VMIN and VTIME both 0, a read returns at once with whatever is there, even nothing.
  return input_raw && output_raw && local_raw && eight_n_one && vmin == 0 && vtime == 0;
}
bool LineSettings::clocal_cread() const { return (cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD); }
bool LineSettings::hardware_flow() const { return (cflag & CRTSCTS) != 0; }
bool LineSettings::hang_up_on_close() const { return (cflag & HUPCL) != 0; }

// `ospeed` holds a termios speed code, which need not equal the rate, hence the table: B1200 gives
// 1200.
std::uint32_t LineSettings::baud() const {
  struct {
    speed_t code;
    std::uint32_t rate;
  } const rates[] = {{B1200, 1200},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
                     {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
                     {B921600, 921600}, {B1000000, 1000000}};
  for (const auto& r : rates)
    if (r.code == ospeed) return r.rate;
  return 0;
}

PtyPair::PtyPair(int com_number) : com_number_(com_number) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The slave cannot be opened until access is granted and the lock is released, so both calls
  // come before the open below.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  char name[128] = {};
  if (ptsname_r(master_, name, sizeof name) != 0) return;
  slave_path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A full terminal buffer then gives EAGAIN instead of blocking, which lets write() keep its own
  // time limit.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The master's own settings do not change the bytes; only the slave's do.
  char tmpl[] = "/tmp/sd_pty_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return;
  // mkdtemp has replaced the X's in place, so `tmpl` is copied only now.
  dir_ = tmpl;
  const std::string link = dir_ + "/com" + std::to_string(com_number);
  if (symlink(name, link.c_str()) != 0) return;
  setenv("SPORTDEVICE_COMPORT_DIR", dir_.c_str(), 1);
}

PtyPair::~PtyPair() {
  close_master();
  close_slave();
  // Empty when the constructor stopped before the directory was made. Removal deletes the link,
  // not the slave it points to, and the error code keeps a failure from throwing out of the
  // destructor.
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

LineSettings PtyPair::slave_settings() const {
  termios t{};
  LineSettings s;
  // On failure the all-zero defaults come back; these do not pass raw_8n1, as their character size
  // is not CS8.
  if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return s;
  s.iflag = t.c_iflag;
  s.oflag = t.c_oflag;
  s.cflag = t.c_cflag;
  s.lflag = t.c_lflag;
  s.ospeed = static_cast<std::uint32_t>(cfgetospeed(&t));
  s.ispeed = static_cast<std::uint32_t>(cfgetispeed(&t));
  s.vmin = t.c_cc[VMIN];
  s.vtime = t.c_cc[VTIME];
  return s;
}

void PtyPair::set_unusual_settings() {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return;
  t.c_cflag |= CRTSCTS | HUPCL;
  cfsetspeed(&t, B1200);
  tcsetattr(slave_, TCSANOW, &t);
}

void PtyPair::clear_hang_up_on_close() {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(slave_, TCSANOW, &t);
}

bool PtyPair::write(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      // The five seconds cover the whole call but are checked only when a write makes no progress.
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
  return true;
}

std::vector<std::uint8_t> PtyPair::read(std::size_t count, int timeout_ms) {
  std::vector<std::uint8_t> out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::uint8_t buf[4096];
  while (out.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      out.insert(out.end(), buf, buf + n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      break;  // the slave side is closed
    }
  }
  return out;
}

std::vector<std::uint8_t> PtyPair::read_for(int timeout_ms) { return read(static_cast<std::size_t>(-1), timeout_ms); }

void PtyPair::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyPair::close_slave() {
  // While this descriptor is open, the port closing its own does not hang up the master. Once no
  // slave descriptor is left, master reads fail and read() ends early.
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

}  // namespace sd::testing
