// Time to write a 384 KiB signal-processor image (2048 blocks) through the
// sensor core to the simulator's boot manager. The streaming paces one block
// per pass, 20 ms over TCP and 5 ms otherwise, so the floor is 2048 passes;
// the "pacing_ratio" counter is the time taken over that floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/sport_sensor_core.h"
#include "sim/boot_manager.h"
#include "sim/simulator.h"

namespace {

constexpr std::int32_t kImageBytes = sd::MaxFirmwareSize;
// The number of paced passes in one write, from which the time floor is worked out.
constexpr int kBlocks = kImageBytes / sd::FWBytesPerProgBlock;

std::vector<std::uint8_t> Image() {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(kImageBytes));
  // The first term repeats every 256 bytes, and the second adds one for each 512 bytes: byte 0 is
  // 0, byte 256 is again 0, byte 512 is 1. Blocks swapped between such stretches therefore show up
  // in the comparison, which an evenly repeating pattern would hide.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37 + (i >> 9));
  return b;
}

// pacing_ms only serves to work out the floor and does not set the core's pacing, so the caller
// must pass the limit that applies to its kind of link.
void Write(benchmark::State& state, sd::TSportSensorCore& core, sd::sim::BootManager& boot, double pacing_ms) {
  const std::vector<std::uint8_t> image = Image();
  double seconds = 0;
  for (auto _ : state) {
    std::int32_t err = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (!core.WriteFirmware(image.data(), kImageBytes, "bench", err)) {
      state.SkipWithError(("write failed: " + std::to_string(err)).c_str());
      return;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
  }
  // Compares what the boot manager holds with what was sent, outside the timed part, so a fast but
  // damaged write does not pass as a result.
  if (boot.image(ID_DSP) != image) state.SkipWithError("image differs");
  state.counters["seconds"] = seconds;
  state.counters["pacing_floor_s"] = kBlocks * pacing_ms / 1000.0;
  // For 2048 blocks the floor is 40.96 s at 20 ms and 10.24 s at 5 ms. A write of 45.056 s over
  // TCP gives a ratio of 1.1.
  state.counters["pacing_ratio"] = seconds / (kBlocks * pacing_ms / 1000.0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
}

void BM_WriteFirmwareTcp(benchmark::State& state) {
  auto boot = std::make_shared<sd::sim::BootManager>();
  sd::sim::Simulator sim;
  // The boot manager is installed before the link opens, so it is in place for the first request.
  // It is shared, so Write can read the image back from the same object.
  sd::sim::install_boot_manager(sim, boot);
  const int port = sim.start_tcp("127.0.0.1", 0);
  sd::TSportSensorCore core(1);
  std::int32_t err = 0;
  if (port <= 0 || !core.OpenTCPComms(ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), err)) {
    state.SkipWithError("open");
    return;
  }
  Write(state, core, *boot, core.FirmwareLimits.TcpBlockPacingMs);
  core.CloseComms();
}

void BM_WriteFirmwarePty(benchmark::State& state) {
  auto boot = std::make_shared<sd::sim::BootManager>();
  sd::sim::Simulator sim;
  sd::sim::install_boot_manager(sim, boot);
  const std::string slave = sim.start_pty();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("firmware-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / "com9");
  std::filesystem::create_symlink(slave, dir / "com9");
  setenv("SPORTDEVICE_COMPORT_DIR", dir.c_str(), 1);
  sd::TSportSensorCore core(1);
  TCommInfo comm{9, 115200, ID_DSP};
  std::int32_t err = 0;
  // An empty name means there is no pty, and the open is then not tried. Both outcomes reach the
  // removal of the directory below.
  if (slave.empty() || !core.OpenComms(comm, err)) {
    state.SkipWithError("open");
  } else {
    Write(state, core, *boot, core.FirmwareLimits.BlockPacingMs);
    core.CloseComms();
  }
  std::filesystem::remove_all(dir);
}

// One iteration is enough, since the pacing alone sets the length of a write and repeats would
// cost tens of seconds each.
BENCHMARK(BM_WriteFirmwareTcp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WriteFirmwarePty)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
