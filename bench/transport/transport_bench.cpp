// Round trip of one request and its answer through TTCPSportDevice and
// TVCPSportDevice (blocking send; the peer answers with a frame; the
// received-message callback wakes the waiting thread), next to a raw blocking
// ping-pong of the same frames over the same kind of link, which is the limit.
// Counters: p50_us and p99_us of the round trip. BM_IdleWakeups counts the
// context switches of the transport's own threads over 10 s while it is open
// and idle (wakeups_per_s).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/test/loopback_listener.h"
#include "platform/test/pty_pair.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"
#include "transport/tcp_sport_device.h"
#include "transport/vcp_sport_device.h"
#include "thread_switches.h"

namespace {

using Clock = std::chrono::steady_clock;
// Goes both to PtyPair and to the device's Open, so the two name the same port.
constexpr int kCom = 11;

// Encodes one message with a fixed payload pattern: 8 bytes give 0, 7, 14 up to 49.
std::vector<std::uint8_t> frame(std::uint8_t type, std::size_t payload) {
  TRadarMessage m{};
  m.Destination = ID_DSP;
  m.MsgType = type;
  m.Size = static_cast<std::uint16_t>(payload);
  for (std::size_t i = 0; i < payload; ++i) m.Data[i] = static_cast<std::uint8_t>(i * 7);
  sd::FrameEncoder e;
  (void)e.TxMessage(m);
  // Copied out because the encoder and its buffer end with this call.
  return {e.data(), e.data() + e.size()};
}
// Type, size and payload match the requests the transport benchmarks fill in by hand, so both
// sides of the comparison send the same message.
const std::vector<std::uint8_t> kRequest = frame(0x22, 8);
const std::vector<std::uint8_t> kAnswer = frame(0x23, 32);

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes; `done` marks where the next one goes on.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      // Reached when the descriptor is full or the write was interrupted. The poll result is not
      // needed, since the loop tries again either way.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  return true;
}

// Counts complete frames in a byte stream.
struct FrameCounter final : sd::FrameSink {
  // Frames not yet consumed rather than a running total: both users count it down again.
  int frames = 0;
  void frame_received(const TRadarMessage&) override { ++frames; }
  // A damaged frame is not counted, so the raw round trip sees it as a missing answer and times
  // out.
  void framing_error(int) override {}
};

// The device side: answers every request frame with one answer frame.
class Answerer {
 public:
  explicit Answerer(int fd) : fd_(fd), thread_([this] { run(); }) {}
  // The loop sees the flag after at most one 50 ms poll. The descriptor must stay open until this
  // join returns.
  ~Answerer() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    FrameCounter counter;
    sd::FrameParser parser(counter, sd::FrameParser::kMaxRxSize);
    std::uint8_t buf[4096];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The timeout only bounds how late a stop is noticed; arriving bytes end the poll at once,
      // so it adds nothing to the round trip.
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) {
        // End of stream or a hard error ends the thread early; the destructor can still join it.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return;
        continue;
      }
      parser.feed(buf, static_cast<std::size_t>(n));
      // One answer for each completed request: a read holding two requests gets two answers, and
      // one holding half a request gets none until the parser has the rest.
      for (; counter.frames > 0; --counter.frames) write_all(fd_, kAnswer);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  // Declared last so that fd_ and stop_ are initialised before run() starts using them.
  std::thread thread_;
};

// Blocking raw round trip: write the request, read until the answer frame is complete.
bool raw_round_trip(int fd, sd::FrameParser& parser, FrameCounter& counter) {
  if (!write_all(fd, kRequest)) return false;
  std::uint8_t buf[4096];
  // Parser and counter belong to the caller and outlive this call, so a frame split over several
  // reads is put together across loop passes.
  while (counter.frames == 0) {
    pollfd p{fd, POLLIN, 0};
    // A lost answer fails the round trip after 2 s of silence instead of hanging the benchmark.
    if (::poll(&p, 1, 2000) <= 0) return false;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) parser.feed(buf, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
  }
  --counter.frames;
  return true;
}

// Wakes the waiting host thread from the received-message callback.
struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  int received = 0;
  // The tag is the Waiter's address, given to the device's constructor, so the Waiter has to
  // outlive the device.
  static void OnReceived(const TRadarMessage*, sd::TransportTag tag) {
    auto* w = reinterpret_cast<Waiter*>(tag);
    {
      // The inner scope releases the mutex before notify_one, so the woken thread does not run
      // straight into a held lock.
      std::lock_guard<std::mutex> l(w->m);
      ++w->received;
    }
    w->cv.notify_one();
  }
  bool wait_one() {
    std::unique_lock<std::mutex> l(m);
    // The count is the condition, so an answer that arrives before the wait begins is not lost,
    // and a spurious wake-up does not pass for one.
    if (!cv.wait_for(l, std::chrono::seconds(2), [this] { return received > 0; })) return false;
    --received;
    return true;
  }
};

// Sorts the samples in place and picks by rank: of 20000, p50 is element 10000 and p99 element
// 19800. With no samples it sets no counters.
void report(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

template <class RoundTrip>
void measure(benchmark::State& state, RoundTrip&& round_trip) {
  std::vector<double> us;
  for (int i = 0; i < 200; ++i) round_trip();  // warm up
  // Leaving the loop after SkipWithError is required by the benchmark library. Samples taken
  // before the failure are still reported.
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!round_trip()) {
      state.SkipWithError("round trip failed");
      break;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    us.push_back(s * 1e6);
    // Manual timing takes seconds, while the samples are kept in microseconds: 0.00005 s is stored
    // as 50.
    state.SetIterationTime(s);
  }
  report(state, us);
}

void BM_RawTcpPingPong(benchmark::State& state) {
  // A socketpair-free loopback connection: listener, connect, accept.
  const int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero so that bind picks a free one; getsockname then writes it back here for
  // the connect.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = sd::testing::LoopbackListener::address_network_order();
  socklen_t len = sizeof a;
  ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(lfd, 1);
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // The connect has already completed against the listen backlog, so one thread can do both ends
  // in turn.
  const int server = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
  {
    // The block ends the answering thread before the descriptors are closed. The shutdown at its
    // end wakes that thread's poll without waiting for the timeout.
    Answerer answerer(server);
    FrameCounter counter;
    sd::FrameParser parser(counter, sd::FrameParser::kMaxRxSize);
    measure(state, [&] { return raw_round_trip(client, parser, counter); });
    ::shutdown(server, SHUT_RDWR);
  }
  ::close(client);
  ::close(server);
  ::close(lfd);
}

void BM_TcpTransportRoundTrip(benchmark::State& state) {
  const int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = sd::testing::LoopbackListener::address_network_order();
  socklen_t len = sizeof a;
  ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(lfd, 1);
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  // Outside the device's block, so it is still there while the device is being destroyed.
  Waiter waiter;
  {
    sd::TTCPSportDevice dev(reinterpret_cast<sd::TransportTag>(&waiter));
    dev.SetOnMessageReceived(&Waiter::OnReceived);
    // Port and address are passed on in network byte order, as getsockname left them.
    if (!dev.Open(a.sin_port, 0, a.sin_addr.s_addr)) {
      state.SkipWithError("open failed");
      return;
    }
    const int server = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    {
      Answerer answerer(server);
      TRadarMessage request{};
      request.Destination = ID_DSP;
      request.MsgType = 0x22;
      request.Size = 8;
      for (int i = 0; i < 8; ++i) request.Data[i] = static_cast<std::uint8_t>(i * 7);
      // A failed send ends the round trip at once, without the 2 s wait for an answer.
      measure(state, [&] { return dev.SendMessageBlocking(&request) && waiter.wait_one(); });
      dev.Close();
    }
    ::close(server);
  }
  ::close(lfd);
}

void BM_RawPtyPingPong(benchmark::State& state) {
  sd::testing::PtyPair pty(kCom);
  // Non-blocking, so reads and writes can return EAGAIN, which the helpers handle by polling.
  // O_NOCTTY keeps the terminal from becoming the process's controlling one.
  const int slave = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  termios t{};
  tcgetattr(slave, &t);
  // Without raw mode the terminal would echo, translate bytes and hold input back until a line
  // end, which breaks binary frames.
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  {
    Answerer answerer(pty.master_fd());
    FrameCounter counter;
    sd::FrameParser parser(counter, sd::FrameParser::kMaxRxSize);
    measure(state, [&] { return raw_round_trip(slave, parser, counter); });
  }
  ::close(slave);
}

void BM_PtyTransportRoundTrip(benchmark::State& state) {
  sd::testing::PtyPair pty(kCom);
  Waiter waiter;
  sd::TVCPSportDevice dev(reinterpret_cast<sd::TransportTag>(&waiter));
  dev.SetOnMessageReceived(&Waiter::OnReceived);
  if (!dev.Open(kCom, 115200, 0)) {
    state.SkipWithError("open failed");
    return;
  }
  // Created last and so destroyed first, while the pty that owns its descriptor still exists.
  Answerer answerer(pty.master_fd());
  TRadarMessage request{};
  request.Destination = ID_DSP;
  request.MsgType = 0x22;
  request.Size = 8;
  for (int i = 0; i < 8; ++i) request.Data[i] = static_cast<std::uint8_t>(i * 7);
  measure(state, [&] { return dev.SendMessageBlocking(&request) && waiter.wait_one(); });
  dev.Close();
}

using sd::bench::context_switches;
using sd::bench::task_ids;

// Context switches per second of the transport's own threads while it is open and idle.
void idle_wakeups(benchmark::State& state, sd::TSportDevice& dev, const std::function<bool()>& open) {
  // Taken after the device was constructed, so only threads that appear during `open` count as the
  // transport's; the benchmark's own sleeping thread is left out.
  const auto before_open = task_ids();
  if (!open()) {
    state.SkipWithError("open failed");
    return;
  }
  std::set<std::string> own;
  for (const auto& id : task_ids())
    if (before_open.count(id) == 0) own.insert(id);
  double per_second = 0;
  for (auto _ : state) {
    const long long c0 = context_switches(own);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long long c1 = context_switches(own);
    // Divides by the time measured, not the nominal 10 s: 25 switches in 10 s give 2.5. A further
    // iteration would overwrite the value.
    per_second = static_cast<double>(c1 - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["threads"] = static_cast<double>(own.size());
  state.counters["wakeups_per_s"] = per_second;
  dev.Close();
}

void BM_IdleWakeupsTcp(benchmark::State& state) {
  sd::testing::LoopbackListener listener;
  sd::TTCPSportDevice dev(0);
  // Held outside the lambda so that the accepted connection lasts through the idle measurement.
  std::unique_ptr<sd::testing::PeerConnection> peer;
  idle_wakeups(state, dev, [&] {
    if (!dev.Open(listener.port_network_order(), 0, sd::testing::LoopbackListener::address_network_order()))
      return false;
    peer = listener.accept(5000);
    return peer != nullptr;
  });
}

void BM_IdleWakeupsComPort(benchmark::State& state) {
  sd::testing::PtyPair pty(kCom);
  sd::TVCPSportDevice dev(0);
  idle_wakeups(state, dev, [&] { return dev.Open(kCom, 115200, 0); });
}

}  // namespace

// A fixed count keeps the percentile ranks the same from run to run, with 199 samples above p99.
BENCHMARK(BM_RawTcpPingPong)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_TcpTransportRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_RawPtyPingPong)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_PtyTransportRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);
// One iteration is enough, as it already sleeps for 10 s.
BENCHMARK(BM_IdleWakeupsTcp)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWakeupsComPort)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
