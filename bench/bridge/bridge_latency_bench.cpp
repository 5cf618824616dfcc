// Time from the library's shot callback to the whole shot object read by a
// golf simulator on loopback, for both conventions: the simulated radar
// shoots, the bridge converts, formats and sends, a plain listening socket
// stands for the simulator. Reports the median, p99 and worst in microseconds;
// the goal is under 5 ms.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge.h"
#include "quellon.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace qb = quellon_tool::bridge;

// Accepts the bridge and notes when each shot object has fully arrived.
class FakeSimulator {
 public:
  // Binding with port 0 lets the kernel choose a free port, so several runs can coexist on one
  // machine. The thread starts last, once the socket listens and the port is known.
  explicit FakeSimulator(std::string shot_marker) : marker_(std::move(shot_marker)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    // The address is read back because its port was zero at bind time; port() then tells the
    // bridge where to connect.
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The shutdown wakes accept() in case the bridge never connected, and done_ ends the read loop
  // of a connected one at its next quiet poll. The listener is closed only after the join, so the
  // thread cannot touch a descriptor number that has been reused.
  ~FakeSimulator() {
    ::shutdown(listener_, SHUT_RDWR);
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

  // Arrival time of shot `index` (0-based), waiting at most 10 s.
  bool arrival(std::size_t index, Clock::time_point& at) {
    // The test is size greater than index, so shot 0 needs one entry and a shot that has already
    // arrived returns without waiting. On a timeout `at` keeps its old value.
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals_.size() > index; })) return false;
    at = arrivals_[index];
    return true;
  }

 private:
  void serve() {
    const int conn = ::accept(listener_, nullptr, nullptr);
    if (conn < 0) return;
    std::string text;
    char buf[4096];
    for (;;) {
      pollfd p{conn, POLLIN, 0};
      // The 100 ms limit exists so that done_ is looked at even when the bridge sends nothing. The
      // flag is read only on a quiet poll, so data still flowing is taken in first.
      if (::poll(&p, 1, 100) == 0) {
        std::lock_guard<std::mutex> lock(mu_);
        if (done_) break;
        continue;
      }
      const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n <= 0) break;
      // TCP has no message borders: one read may hold half an object or several. The text
      // therefore accumulates across reads, and a marker split between two reads is still found.
      text.append(buf, static_cast<std::size_t>(n));
      // Objects end with "}}" at the top level in both conventions; count whole shot objects.
      for (std::size_t at; (at = text.find(marker_)) != std::string::npos;) {
        // The search for the end starts at the marker, so a "}}" of an earlier object without the
        // marker is not taken for this shot's end. If the end has not arrived yet, the text stays
        // and the next read tries again.
        const std::size_t end = text.find("}}", at);
        if (end == std::string::npos) break;
        // The time is taken before the erase and the lock, so neither adds to the measured
        // latency.
        const auto now = Clock::now();
        // This drops everything through the two closing braces, including any unmarked objects in
        // front, so the same marker is not counted twice.
        text.erase(0, end + 2);
        std::lock_guard<std::mutex> lock(mu_);
        arrivals_.push_back(now);
        cv_.notify_all();
      }
    }
    ::close(conn);
  }

  const std::string marker_;
  int listener_ = -1;
  int port_ = 0;
  // It is assigned in the constructor's body, not its initialiser list, so the members declared
  // below it already exist when serve() starts to use them.
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Clock::time_point> arrivals_;
  // Guarded by mu_, like arrivals_, because the destructor sets it while serve() reads it.
  bool done_ = false;
};

// Pairs the callback and the arrival that have the same index, so the figures hold only while each
// callback leads to exactly one shot object, in order. An extra or lost object would shift all
// later pairs.
void BridgeLatency(benchmark::State& state, qb::Protocol protocol) {
  sd::sim::Simulator sim;
  sd::sim::ShotSettings shots = sim.shot_settings();
  shots.delay = std::chrono::milliseconds(20);
  shots.send_club = false;
  sim.set_shot_settings(shots);
  // Port 0 asks for a free port; the result is the one to connect to, and a value of zero or less
  // is treated as a failure.
  const int radar_port = sim.start_tcp("127.0.0.1", 0);
  int32_t err = errZero;
  const TQuellonHandle h = NewInstance(0, &err);
  if (radar_port <= 0 || h == 0 || !OpenTCPComms(h, ID_DSP, "127.0.0.1", static_cast<uint16_t>(radar_port), &err)) {
    state.SkipWithError("no radar");
    return;
  }
  // Shot objects: Open Connect's carry "IsHeartBeat":false in their last member.
  FakeSimulator fake(protocol == qb::Protocol::OpenConnect ? "\"IsHeartBeat\":false" : "\"type\":\"shot\"");

  // The lambdas below hold mu, callbacks and h by reference, so these must outlive the runner
  // thread.
  std::mutex mu;
  std::vector<Clock::time_point> callbacks;
  std::FILE* null_out = std::fopen("/dev/null", "w");
  qb::BridgeConfig config;
  config.protocol = protocol;
  config.port = fake.port();
  config.out = config.err = null_out;
  // The old link is closed before the same handle is opened again on the same radar port. On
  // failure the error's text goes back through `why`.
  config.reopen_radar = [&](std::string& why) {
    CloseComms(h);
    int32_t e = errZero;
    if (OpenTCPComms(h, ID_DSP, "127.0.0.1", static_cast<uint16_t>(radar_port), &e)) return true;
    why = ErrorText(e);
    return false;
  };
  config.on_callback = [&] {
    // The clock is read before locking, so a wait for the mutex is not left out of the latency.
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mu);
    callbacks.push_back(now);
  };
  qb::Bridge bridge(h, config);
  std::thread runner([&] { bridge.run(); });

  std::vector<double> us;
  std::size_t index = 0;
  for (auto _ : state) {
    Clock::time_point arrived;
    if (!fake.arrival(index, arrived)) {
      state.SkipWithError("no shot reached the simulator");
      break;
    }
    Clock::time_point called;
    {
      std::lock_guard<std::mutex> lock(mu);
      called = callbacks.at(index);
    }
    const double s = std::chrono::duration<double>(arrived - called).count();
    // Manual time reports only the span from callback to arrival; the wait for the radar's next
    // shot is not part of it.
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
    ++index;
  }
  // run() must have returned before the handle is disposed and null_out is closed, as the bridge
  // uses both.
  bridge.stop();
  runner.join();
  CloseComms(h);
  DisposeInstance(h);
  sim.stop();
  std::fclose(null_out);
  if (us.empty()) return;
  if (std::getenv("BRIDGE_BENCH_DUMP") != nullptr)
    for (const double v : us) std::fprintf(stderr, "%.0f ", v);
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  // With 300 sorted values the median is us[150], the p99 is us[297] and the worst is us[299]. The
  // min keeps the index inside the vector.
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["max_us"] = us.back();
}

void BM_OpenConnectShotLatency(benchmark::State& state) { BridgeLatency(state, qb::Protocol::OpenConnect); }
void BM_OpenGolfSimShotLatency(benchmark::State& state) { BridgeLatency(state, qb::Protocol::OpenGolfSim); }

}  // namespace

BENCHMARK(BM_OpenConnectShotLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_OpenGolfSimShotLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

BENCHMARK_MAIN();
