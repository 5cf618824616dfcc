#include "platform/test/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace sd::testing {

namespace {
// Never negative, because poll takes a negative timeout as no limit. Rounds down, so 0.7 ms left
// gives 0, which the callers treat as expired.
int remaining_ms(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
}  // namespace

PeerConnection::~PeerConnection() { close(); }

bool PeerConnection::send(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that ends the test
    // process. A partial send advances `done`, and the next round sends the rest.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::uint8_t> PeerConnection::receive(std::size_t count, int timeout_ms) {
  std::vector<std::uint8_t> out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::uint8_t buf[65536];
  while (out.size() < count) {
    const int left = remaining_ms(until);
    if (left == 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    // MSG_DONTWAIT keeps a readiness report that no longer holds from blocking past the deadline;
    // EAGAIN just goes round again.
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) break;
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    // The whole chunk is kept, so the result can exceed `count`: asked for 3 with 10 bytes
    // waiting, this returns 10.
    if (n > 0) out.insert(out.end(), buf, buf + n);
  }
  return out;
}

std::vector<std::uint8_t> PeerConnection::receive_for(int timeout_ms) {
  // The largest size_t is a count that is never reached, which leaves the deadline, the end of the
  // stream or an error to stop the loop.
  return receive(static_cast<std::size_t>(-1), timeout_ms);
}

bool PeerConnection::wait_end_of_stream(int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::uint8_t buf[65536];
  for (;;) {
    const int left = remaining_ms(until);
    if (left == 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return true;
    // A reset counts as the end too, not just an orderly close.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return true;
  }
}

void PeerConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close harmless, such as the destructor's after an explicit one; the number may
  // belong to another descriptor by then.
  fd_ = -1;
}

void PeerConnection::reset() {
  if (fd_ < 0) return;
  // Lingering with a zero time makes close drop unsent data and send a reset instead of the
  // orderly end.
  linger l{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close();
}

void PeerConnection::shrink_receive_buffer() {
  int size = 4096;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

LoopbackListener::LoopbackListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname below reads back which.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close();
    return;
  }
  port_ = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener() { close(); }

std::uint16_t LoopbackListener::port_network_order() const { return htons(port_); }
std::uint32_t LoopbackListener::address_network_order() { return htonl(INADDR_LOOPBACK); }

std::unique_ptr<PeerConnection> LoopbackListener::accept(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (fd_ < 0 || poll(&p, 1, timeout_ms) <= 0) return nullptr;
  const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return nullptr;
  return std::make_unique<PeerConnection>(c);
}

void LoopbackListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FullListener::FullListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 0) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return;
  port_ = ntohs(a.sin_port);
  // Connect until one attempt gets no answer within 200 ms: the queue is full.
  for (int i = 0; i < 16 && !full_; ++i) {
    // Non-blocking, so that connect returns at once and the 200 ms poll measures the wait.
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c < 0) return;
    clients_.push_back(c);
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
    if (errno != EINPROGRESS) return;
    pollfd p{c, POLLOUT, 0};
    // Zero means poll timed out without an answer. The hanging client stays in `clients_` with the
    // others, since closing them would give up the places they hold.
    full_ = poll(&p, 1, 200) == 0;
  }
}

FullListener::~FullListener() {
  for (int c : clients_) ::close(c);
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t FullListener::port_network_order() const { return htons(port_); }

}  // namespace sd::testing
