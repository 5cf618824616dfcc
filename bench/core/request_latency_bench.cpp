// Request latency through the whole library (GetRadarState against the
// simulator, over loopback TCP and over a pty) next to a raw round trip of
// the same request to the same simulator on a plain descriptor, and the shot
// latency from the simulator's write to the host's callback. Each benchmark
// reports its median and p99 in microseconds.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"
#include "quellon.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts the caller's vector in place. With 3000 samples it reports us[1500] and us[2970]; with
// none it adds no counters.
void Report(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// Times each call of `once`, which returns false on failure. The first failure ends the run
// without recording its time, while the samples taken before it still go to Report.
template <typename F>
void Measure(benchmark::State& state, F&& once) {
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!once()) {
      state.SkipWithError("request failed");
      break;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // The same value goes to the framework and to the vector, so the framework's mean and the two
    // counters describe the same samples.
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
  }
  Report(state, us);
}

// Counts frames of every type and ignores framing errors, so a damaged answer shows up as a
// timeout in RawRoundTrip.
struct Collect : sd::FrameSink {
  int frames = 0;
  void frame_received(const TRadarMessage&) override { ++frames; }
  void framing_error(int) override {}
};

// Writes one MSG_RADAR_STATE frame and reads until one frame came back.
bool RawRoundTrip(int fd, sd::FrameParser& parser, Collect& sink) {
  TRadarMessage m{};
  m.Destination = ID_DSP;
  m.From = MY_ID;
  m.MsgType = MSG_RADAR_STATE;
  sd::FrameEncoder enc;
  // A short write counts as a failure, because the simulator would wait for the rest of the frame.
  if (!enc.TxMessage(m) || write(fd, enc.data(), static_cast<std::size_t>(enc.size())) != enc.size()) return false;
  // The sink lives through the whole benchmark and its count keeps growing, so a new answer is
  // recognised by a change from this value and not by a count of one.
  const int before = sink.frames;
  std::uint8_t buf[512];
  while (sink.frames == before) {
    pollfd p{fd, POLLIN, 0};
    // The one second applies to each wait for bytes, not to the whole answer. Timeout and poll
    // error both end the round trip as failed.
    if (poll(&p, 1, 1000) <= 0) return false;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    // The answer may come in pieces; the parser keeps its partial frame between calls and the loop
    // goes on until the sink's count moves.
    parser.feed(buf, static_cast<std::size_t>(n));
  }
  return true;
}

void BM_RawTcpRoundTrip(benchmark::State& state) {
  sd::sim::Simulator sim;
  const int port = sim.start_tcp("127.0.0.1", 0);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  // Without this option, Nagle's algorithm may hold back a small frame while earlier data is
  // unacknowledged, which would add delay that belongs to neither side.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("connect");
    return;
  }
  Collect sink;
  sd::FrameParser parser(sink, 2048);
  Measure(state, [&] { return RawRoundTrip(fd, parser, sink); });
  close(fd);
}

void BM_LibraryTcpGetRadarState(benchmark::State& state) {
  sd::sim::Simulator sim;
  const int port = sim.start_tcp("127.0.0.1", 0);
  const TQuellonHandle h = NewInstance(1, nullptr);
  std::int32_t err = 0;
  if (!OpenTCPComms(h, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) {
    state.SkipWithError("open");
    return;
  }
  // The request is made through the public call, so its time minus that of the raw TCP round trip
  // shows roughly what the library adds.
  Measure(state, [&] {
    TRadarState s{};
    return GetRadarState(h, &s, &err) != 0;
  });
  DisposeInstance(h);
}

void BM_RawPtyRoundTrip(benchmark::State& state) {
  sd::sim::Simulator sim;
  const std::string slave = sim.start_pty();
  const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  tcgetattr(fd, &t);
  // A terminal starts in line mode, where input is held until a newline and some bytes are
  // translated or echoed. Raw mode passes the binary frames through unchanged and at once.
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  Collect sink;
  sd::FrameParser parser(sink, 2048);
  Measure(state, [&] { return RawRoundTrip(fd, parser, sink); });
  close(fd);
}

void BM_LibraryPtyGetRadarState(benchmark::State& state) {
  sd::sim::Simulator sim;
  const std::string slave = sim.start_pty();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quellon-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // create_symlink throws if the name exists, so a link left by an earlier run with the same
  // process id is removed first.
  std::filesystem::remove(dir / "com9");
  std::filesystem::create_symlink(slave, dir / "com9");
  // The directory must be announced before OpenComms runs; the link's name, com9, goes with port
  // number 9 in `comm`.
  setenv("SPORTDEVICE_COMPORT_DIR", dir.c_str(), 1);
  const TQuellonHandle h = NewInstance(1, nullptr);
  TCommInfo comm{9, 115200, ID_DSP};
  std::int32_t err = 0;
  // The failure path does not return early, so the handle and the temporary directory are cleaned
  // up in both cases.
  if (!OpenComms(h, &comm, &err)) {
    state.SkipWithError("open");
  } else {
    Measure(state, [&] {
      TRadarState s{};
      return GetRadarState(h, &s, &err) != 0;
    });
  }
  DisposeInstance(h);
  std::filesystem::remove_all(dir);
}

// Guards gShots and gShotAt. These are globals because the callback is a plain function, which
// cannot capture a benchmark's locals.
std::mutex gShotMutex;
std::condition_variable gShotCv;
// Grows for the life of the process and is not reset, so a waiter compares it with a value read
// earlier.
int gShots = 0;
Clock::time_point gShotAt;

// Stores the time and the count under one lock, so a woken waiter sees the time that belongs to
// the new count.
void SPORTDEVICE_CALL OnShot(const TFlightResults2*, std::int32_t) {
  std::lock_guard<std::mutex> lock(gShotMutex);
  gShotAt = Clock::now();
  ++gShots;
  gShotCv.notify_all();
}

// From the simulator's write of MSG_DIST_RESULTS2 (its frame log time) to the callback.
void BM_ShotLatencyTcp(benchmark::State& state) {
  sd::sim::Simulator sim;
  sd::sim::ShotSettings s = sim.shot_settings();
  // The log scan below keeps the last matching frame, so a resent result would move the start time
  // forward and make the latency look too short.
  s.resend_count = 0;
  sim.set_shot_settings(s);
  const int port = sim.start_tcp("127.0.0.1", 0);
  const TQuellonHandle h = NewInstance(1, nullptr);
  std::int32_t err = 0;
  OpenTCPComms(h, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err);
  SetTrigger2Callback(h, &OnShot);
  std::vector<double> us;
  for (auto _ : state) {
    // Emptying the log leaves only this shot's frames for the scan, not a result written in an
    // earlier iteration.
    sim.clear_log();
    int before;
    {
      std::lock_guard<std::mutex> lock(gShotMutex);
      // The count is read before the trigger. Read afterwards, it could already include this shot,
      // and the wait would then run into its two seconds.
      before = gShots;
    }
    sim.trigger_shot();
    // The lock is held again when the wait returns and stays held to the end of the iteration, so
    // gShotAt cannot change while it is used.
    std::unique_lock<std::mutex> lock(gShotMutex);
    if (!gShotCv.wait_for(lock, std::chrono::seconds(2), [&] { return gShots > before; })) {
      state.SkipWithError("no shot");
      break;
    }
    Clock::time_point written{};
    for (const auto& f : sim.frame_log())
      if (f.sent() && f.type() == MSG_DIST_RESULTS2) written = f.time;
    const double s_elapsed = std::chrono::duration<double>(gShotAt - written).count();
    state.SetIterationTime(s_elapsed);
    us.push_back(s_elapsed * 1e6);
  }
  Report(state, us);
  DisposeInstance(h);
}

}  // namespace

// The fixed count gives each pair of raw and library runs the same number of samples, so their
// percentiles rest on equal ground.
BENCHMARK(BM_RawTcpRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_LibraryTcpGetRadarState)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_RawPtyRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_LibraryPtyGetRadarState)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_ShotLatencyTcp)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

BENCHMARK_MAIN();
