// quellon-demo: a simulated radar on loopback and a host that uses the
// library's exports to connect over TCP, identify the radar, arm it and print
// each shot with its units as it arrives.
//
//   quellon-demo [--shots N] [--timeout SECONDS] [--radarsim PATH]
//
// With --radarsim the simulator runs as a child process (the radarsim
// program); otherwise it runs inside this process.
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "quellon.h"
#include "sim/simulator.h"

namespace {

std::atomic<int> gShots{0};

void SPORTDEVICE_CALL OnShot(const TFlightResults2* r, std::int32_t) {
  const int n = gShots.load() + 1;
  std::printf("shot %d\n", n);
  std::printf("  ball speed      %7.2f m/s\n", r->LaunchSpeed);
  // Azimuth and side spin are positive to the right: the text names the side.
  std::printf("  launch angle    %7.2f deg up, %.2f deg %s\n", r->LaunchElevDeg, std::fabs(r->LaunchAzimDeg),
              r->LaunchAzimDeg < 0 ? "left" : "right");
  std::printf("  spin            %7.0f rpm back, %.0f rpm side, curving %s\n", r->BackspinRPM,
              std::fabs(r->SidespinRPM), r->SidespinRPM < 0 ? "left" : "right");
  std::printf("  club speed      %7.2f m/s, attack %.1f deg, face %.1f deg\n", r->ClubheadSpeed, r->ClubAttackAngleDeg,
              r->ClubFaceAngleDeg);
  std::printf("  carry           %7.1f m, height %.1f m, flight %.2f s\n", r->CarryDistance, r->MaxHeight,
              r->FlightTime);
  std::printf("  total           %7.1f m (roll %.1f m)\n", r->TotalDistance, r->RollDistance);
  std::fflush(stdout);
  gShots.store(n);
}

// Starts `radarsim --tcp 127.0.0.1:0` and reads its port from the first line.
pid_t StartRadarsim(const std::string& path, int& port) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(path.c_str(), path.c_str(), "--tcp", "127.0.0.1:0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);  // radarsim's later output goes nowhere
  const std::size_t colon = line.rfind(':');
  port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  int wanted = 3;
  int timeout_s = 20;
  std::string radarsim;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--shots" && i + 1 < argc) {
      wanted = std::atoi(argv[++i]);
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout_s = std::atoi(argv[++i]);
    } else if (arg == "--radarsim" && i + 1 < argc) {
      radarsim = argv[++i];
    } else {
      std::printf("usage: %s [--shots N] [--timeout SECONDS] [--radarsim PATH]\n", argv[0]);
      return arg == "--help" ? 0 : 1;
    }
  }

  std::unique_ptr<sd::sim::Simulator> sim;
  pid_t child = -1;
  int port = 0;
  if (radarsim.empty()) {
    sim = std::make_unique<sd::sim::Simulator>();
    sd::sim::ShotSettings shots = sim->shot_settings();
    shots.delay = std::chrono::milliseconds(500);
    shots.auto_interval = std::chrono::milliseconds(1500);  // the next swing while armed
    shots.send_club = true;
    sim->set_shot_settings(shots);
    port = sim->start_tcp("127.0.0.1", 0);
  } else {
    child = StartRadarsim(radarsim, port);
  }
  if (port <= 0) {
    std::fprintf(stderr, "could not start the simulated radar\n");
    return 1;
  }
  std::printf("simulated radar listening on 127.0.0.1:%d\n", port);

  int32_t err = errZero;
  const TQuellonHandle radar = NewInstance(1, &err);
  int status = 0;
  if (radar == 0 || !OpenTCPComms(radar, ID_DSP, "127.0.0.1", static_cast<uint16_t>(port), &err)) {
    std::fprintf(stderr, "connect: %s\n", ErrorText(err));
    status = 1;
  } else {
    TKelbryInfo info{};
    char* version = nullptr;
    if (GetKelbryInfo(radar, &info, &err) && GetRadarVersion(radar, &version)) {
      std::printf("radar firmware %s, built %.16s %.16s, interface %.2f\n", version, info.KbryCodeDate,
                  info.KbryCodeTime, info.DllVersion);
    } else {
      std::fprintf(stderr, "identify: %s\n", ErrorText(err));
    }
    SetTrigger2Callback(radar, &OnShot);
    if (!Arm(radar, 0, &err)) {
      std::fprintf(stderr, "arm: %s\n", ErrorText(err));
      status = 1;
    } else {
      std::printf("armed; waiting for %d shot(s), at most %d s\n", wanted, timeout_s);
      std::fflush(stdout);
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
      while (gShots.load() < wanted && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (gShots.load() < wanted) status = 2;
      SetTrigger2Callback(radar, nullptr);
      Disarm(radar, &err);
    }
  }
  DisposeInstance(radar);
  if (sim) sim->stop();
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  return status;
}
