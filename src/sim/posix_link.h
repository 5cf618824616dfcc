// The simulator's side of its links, on POSIX descriptors: a TCP listener,
// a pseudo-terminal pair, a wake-up pipe and bounded writes.
// All descriptors are non-blocking and close-on-exec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sd::sim {

// Listens on host:port (port 0: any free port).
class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener() { close(); }
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  bool open(const std::string& host, int port, std::string& error);
  void close();
  int fd() const { return fd_; }
  int port() const { return port_; }
  // A connected socket (non-blocking, no send delay), or -1.
  int accept_connection();

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A pseudo-terminal pair in raw mode. The simulator keeps a descriptor of the
// slave open itself, so the master never hangs up when a client closes the
// slave, and the next client can open the same path.
class PtyPair {
 public:
  PtyPair() = default;
  ~PtyPair() { close(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool open(std::string& error);
  void close();
  int master_fd() const { return master_; }
  const std::string& slave_path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// A pipe that wakes the service thread out of poll.
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  int read_fd() const { return fds_[0]; }
  void wake();
  void drain();

 private:
  int fds_[2] = {-1, -1};
};

// Writes all n bytes, waiting for the descriptor up to timeout_ms in total;
// false on error or when the time is up. Sockets are written without SIGPIPE.
bool write_all(int fd, bool is_socket, const std::uint8_t* data, std::size_t n, int timeout_ms);

void close_fd(int& fd);

}  // namespace sd::sim
