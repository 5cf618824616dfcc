/*
 * Finds out why a link failed by trying the port, host or vendor library again with plain system
 * calls and turning the result into advice for the user. The explain functions return an empty
 * string when their own probe finds nothing wrong, so empty does not mean that the radar answers.
 * resolve_ipv4 comes before explain_tcp_failure for a host name, since that probe accepts only
 * dotted addresses. The probes close what they open.
 */
#include "open_failure.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace quellon_tool {

namespace {

namespace fs = std::filesystem;

// Limits the wait for a silent host; the system's own connect timeout is usually far longer.
constexpr int kProbeTimeoutMs = 3000;

std::string user_name() {
  // Without a passwd entry the text $USER goes into the printed command, where the user's shell
  // fills it in.
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr) return pw->pw_name;
  return "$USER";
}

// The udev rule installed beside the tool, else where the source tree keeps it.
std::string udev_rule_path() {
  std::error_code ec;
  // Two parent_path steps go from the program to its install prefix: /opt/q/bin/quellon gives
  // /opt/q, and the rule is looked for under /opt/q/share.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path rule = exe.parent_path().parent_path() / "share/sportdevice/udev/60-quellon-radar.rules";
    if (fs::exists(rule, ec)) return rule.string();
  }
  return "/usr/local/share/sportdevice/udev/60-quellon-radar.rules";
}

std::string permission_text(const std::string& path, const struct stat& st) {
  const group* g = getgrgid(st.st_gid);
  const std::string group_name = g != nullptr ? g->gr_name : "dialout";
  return "permission denied on " + path + ": the port belongs to the group " + group_name + ".\n" +
         "  Add yourself to it, then log out and in again:\n" + "    sudo usermod -aG " + group_name + " " +
         user_name() + "\n" + "  or install the udev rule that gives the logged-in user access, then re-plug the radar:\n" +
         "    sudo cp " + udev_rule_path() + " /etc/udev/rules.d/ && sudo udevadm control --reload && " +
         "sudo udevadm trigger --subsystem-match=tty --subsystem-match=usb";
}

// "pid 1234 (radarsim)" for the processes that hold `device` open; the
// descriptors of other users' processes are not readable, which is fine.
std::string holders(const std::string& device) {
  // Links under /proc/PID/fd name the real device node, so a by-id symlink must be resolved before
  // the comparison.
  std::error_code ec;
  const fs::path target = fs::canonical(device, ec);
  if (ec) return "";
  std::string out;
  const std::string self = std::to_string(getpid());
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    const std::string pid = proc.path().filename().string();
    // Numeric names are the processes. The tool skips itself because explain_serial_failure still
    // has the device open when it asks after a failed flock.
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit) || pid == self) continue;
    std::error_code fd_ec;
    // With an error code passed in, a folder that may not be opened gives an empty loop instead of
    // an exception.
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fd_ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(fd.path(), link_ec) != target || link_ec) continue;
      std::string comm;
      if (FILE* f = std::fopen((proc.path() / "comm").c_str(), "r"); f != nullptr) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f) != nullptr) comm = buf;
        std::fclose(f);
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
      }
      out += (out.empty() ? "" : ", ") + ("pid " + pid) + (comm.empty() ? "" : " (" + comm + ")");
      // One match is enough; a process with several descriptors on the device is listed once.
      break;
    }
  }
  return out;
}

}  // namespace

// An empty variable counts as unset.
std::string serial_by_id_dir() {
  const char* dir = std::getenv("SPORTDEVICE_SERIAL_BY_ID_DIR");
  return dir != nullptr && *dir != '\0' ? dir : "/dev/serial/by-id";
}

// A device can appear twice, by its stable name and by its node. Both lists are sorted because
// directory order is unspecified.
std::string serial_ports_present() {
  std::vector<std::string> by_id, nodes;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(serial_by_id_dir(), ec)) by_id.push_back(e.path().string());
  for (const auto& e : fs::directory_iterator("/dev", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) nodes.push_back(e.path().string());
  }
  std::sort(by_id.begin(), by_id.end());
  std::sort(nodes.begin(), nodes.end());
  std::string out;
  for (const auto* list : {&by_id, &nodes})
    for (const std::string& p : *list) out += (out.empty() ? "" : ", ") + p;
  return out.empty() ? "none" : out;
}

// The checks run from path to type, access, terminal and lock, so each message can assume that the
// earlier ones passed.
std::string explain_serial_failure(const std::string& path) {
  struct stat st{};
  // stat needs no rights on the device itself, so EACCES here comes from a folder on the way to
  // it.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == EACCES) return "permission denied on a folder of " + path;
    return "no such port " + path + " (ports present: " + serial_ports_present() +
           "); is the radar plugged in? quellon list shows its ports";
  }
  if (!S_ISCHR(st.st_mode)) return path + " is not a serial device";
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port from
  // becoming the tool's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Saved first, because the calls that build the message may change errno.
    const int e = errno;
    if (e == EACCES || e == EPERM) return permission_text(path, st);
    if (e == EBUSY) {
      const std::string who = holders(path);
      return path + " is in use by another program" + (who.empty() ? "" : ": " + who) +
             "; close it and try again";
    }
    return "cannot open " + path + ": " + std::strerror(e);
  }
  std::string why;
  termios t{};
  // Character devices that are not terminals, such as /dev/null, pass the type check and are
  // caught here. The flock after it notices only programs that lock the port the same way; closing
  // fd drops the lock again.
  if (::tcgetattr(fd, &t) != 0) {
    why = path + " is not a serial device";
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const std::string who = holders(path);
    why = path + " is in use by another program" + (who.empty() ? "" : ": " + who) + "; close it and try again";
  }
  ::close(fd);
  return why;
}

// Makes a real connection and closes it at once, sending no data. The port must already be within
// 1 to 65535, since the cast to 16 bits would cut a larger one.
std::string explain_tcp_failure(const std::string& dotted_ipv4, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, dotted_ipv4.c_str(), &addr.sin_addr) != 1) return dotted_ipv4 + " is not an IPv4 address";
  const std::string where = dotted_ipv4 + ":" + std::to_string(port);
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return "cannot make a socket: " + std::string(std::strerror(errno));
  int e = 0;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    e = errno;
    // A non-blocking connect normally reports EINPROGRESS. The socket turns writable on success
    // and on failure alike, so SO_ERROR has to tell which; it writes 0 into e for success.
    if (e == EINPROGRESS) {
      pollfd p{s, POLLOUT, 0};
      const int ready = ::poll(&p, 1, kProbeTimeoutMs);
      socklen_t len = sizeof e;
      if (ready == 0) e = ETIMEDOUT;
      else if (ready < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &len) != 0) e = errno;
    }
  }
  ::close(s);
  switch (e) {
    case 0: return "";
    case ECONNREFUSED:
      return "connection to " + where + " refused: nothing listens on that port (is the radar's network link on, "
             "is the port right?)";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return where + " is unreachable: no route to the host (is the radar on this network?)";
    case ETIMEDOUT:
      return "connection to " + where + " timed out: the host does not answer (wrong address, or a firewall)";
    default: return "cannot connect to " + where + ": " + std::strerror(e);
  }
}

// Only tests whether one of the libraries loads, so it closes the library again. An empty answer
// says nothing about the USB device.
std::string explain_usb_failure() {
  for (const char* name : {"libSiUSBXp_v3_1.so", "libSiUSBXp_v2_4_2.so"}) {
    if (void* lib = ::dlopen(name, RTLD_LAZY | RTLD_LOCAL); lib != nullptr) {
      ::dlclose(lib);
      return "";
    }
  }
  return "USB links need the USBXpress vendor library (libSiUSBXp_v3_1.so or libSiUSBXp_v2_4_2.so), which is not "
         "installed; install it, or use the radar's serial port (--com N or --port PATH, see quellon list)";
}

// On success only dotted is written, on failure only error.
bool resolve_ipv4(const std::string& host, std::string& dotted, std::string& error) {
  in_addr a{};
  // inet_pton takes just the full four-part form; a short one like 10.1 goes on to the resolver.
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
    dotted = host;
    return true;
  }
  in6_addr a6{};
  if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    error = host + ": IPv6 is not supported; the radar's link takes an IPv4 address";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from repeating each address for every type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    // A name with only IPv6 addresses is told apart from an unknown one.
    hints.ai_family = AF_INET6;
    addrinfo* v6 = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &v6) == 0 && v6 != nullptr) {
      ::freeaddrinfo(v6);
      error = host + " has only IPv6 addresses; IPv6 is not supported, the radar's link takes IPv4";
    } else {
      // rc is still the result of the IPv4 lookup, so the message gives that reason and not the
      // second lookup's.
      error = "cannot find the host " + host + ": " + ::gai_strerror(rc);
    }
    return false;
  }
  char buf[INET_ADDRSTRLEN] = {};
  // The first address found is used and any others are ignored. It is copied into buf before the
  // list is freed.
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, buf, sizeof buf);
  ::freeaddrinfo(found);
  dotted = buf;
  return true;
}

}  // namespace quellon_tool
