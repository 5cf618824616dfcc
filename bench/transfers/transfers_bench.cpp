// A full DownloadSamples and a full DownloadSamplesFast of 6 x 131072 samples
// through the library against the simulator over loopback TCP, with the
// request round trip (GetRadarState) measured on the same connection in the
// same run. Counters: seconds per download, samples per second, and the
// median round trip in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "quellon.h"
#include "sim/sample_memory.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 6;
constexpr int kSamples = 131072;

// Holds both ends of one link, so the round trip and the download use the same connection. The
// sample block is on the heap because it has room for at least 786432 values.
struct Connection {
  sd::sim::Simulator sim;
  TQuellonHandle handle = 0;
  std::unique_ptr<TSampleInfo> info = std::make_unique<TSampleInfo>();

  explicit Connection(double loss) {
    sim.set_log_limit(2000);
    sim.with_state([&](sd::sim::DeviceState& s) {
      // The samples, the loss and the reseeding are set before the simulator starts to listen, so
      // the first transfer already meets the final state.
      s.sample_memory->synthesize(kChannels, kSamples);
      s.sample_memory->stream.loss = loss;
      s.sample_memory->reseed();
    });
    const int port = sim.start_tcp("127.0.0.1", 0);
    std::int32_t err = 0;
    handle = NewInstance(1, &err);
    if (port > 0) OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err);
  }
  // The library's end goes first, while the simulator is still there to talk to.
  ~Connection() {
    DisposeInstance(handle);
    sim.stop();
  }

  // Returns -1 at the first failed request instead of a median over fewer samples. With the
  // default of 200 it returns the sorted value at index 100.
  double MedianRoundTripUs(int n = 200) {
    std::vector<double> us;
    for (int i = 0; i < n; ++i) {
      TRadarState state{};
      std::int32_t err = 0;
      const auto t0 = Clock::now();
      if (!GetRadarState(handle, &state, &err)) return -1;
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
  }

  // Compares each downloaded sample with the simulator's own memory, inside with_state, and stops
  // at the first difference.
  bool Exact() {
    return sim.with_state([&](sd::sim::DeviceState& s) {
      for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < kSamples; ++i)
          if (info->Samples[c][i] != s.sample_memory->at(c, i)) return false;
      return true;
    });
  }
};

// `download` is one of the library's two download functions, which share a signature, so both go
// through the same timing and checks.
template <typename Download>
void Run(benchmark::State& state, double loss, Download&& download) {
  Connection link(loss);
  // Taken before the first download, while the link is otherwise idle, so it shows the plain
  // request cost.
  const double rtt = link.MedianRoundTripUs();
  double seconds = 0;
  for (auto _ : state) {
    std::int32_t err = 0;
    const auto t0 = Clock::now();
    const bool ok = download(link.handle, link.info.get(), &err) != 0;
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // The time has already been taken, so the comparison is not counted. It applies to the lossy
    // run too, where a quick result with gaps would otherwise look good.
    if (!ok || !link.Exact()) {
      state.SkipWithError("download failed or samples differ");
      break;
    }
    state.SetIterationTime(s);
    seconds += s;
  }
  if (state.iterations() > 0) {
    const double per = seconds / static_cast<double>(state.iterations());
    state.counters["seconds"] = per;
    // All 6 x 131072 = 786432 samples count, so a mean of 2 s per download gives 393216 per
    // second.
    state.counters["samples_per_s"] = kChannels * static_cast<double>(kSamples) / per;
  }
  state.counters["round_trip_us"] = rtt;
}

void BM_DownloadSamples(benchmark::State& state) { Run(state, 0.0, DownloadSamples); }
void BM_DownloadSamplesFast(benchmark::State& state) { Run(state, 0.0, DownloadSamplesFast); }
// The loss is a fraction, so 0.01 stands for one percent.
void BM_DownloadSamplesFastLoss1Percent(benchmark::State& state) { Run(state, 0.01, DownloadSamplesFast); }

BENCHMARK(BM_DownloadSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DownloadSamplesFast)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DownloadSamplesFastLoss1Percent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
