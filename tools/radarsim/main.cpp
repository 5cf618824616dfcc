// radarsim: a simulated radar on TCP or a pseudo-terminal.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "radarsim_options.h"
#include "sim/boot_manager.h"
#include "sim/shot_file.h"

int main(int argc, char** argv) {
  radarsim::Options o;
  std::string error;
  if (!radarsim::parse_options(argc, argv, o, error)) {
    std::cerr << "radarsim: " << error << "\n(radarsim --help shows the usage)\n";
    return 2;
  }
  if (o.help) {
    std::cout << radarsim::usage_text() << "\n";
    return 0;
  }
  if (o.version) {
    std::cout << "radarsim " << RADARSIM_VERSION << "\n";
    return 0;
  }
  if (!o.shots_file.empty() && !sd::sim::load_shot_file(o.shots_file, o.shots.shots, error)) {
    std::cerr << "radarsim: " << error << "\n";
    return 2;
  }
  if (!o.shot_name.empty()) {
    const auto& set = sd::sim::builtin_shots();
    for (std::size_t i = 0; i < set.size(); ++i)
      if (set[i].name == o.shot_name) o.shots.fixed_index = static_cast<int>(i);
    if (o.shots.fixed_index < 0 || !o.shots.shots.empty()) {
      std::cerr << "radarsim: --shot takes driver, 7-iron or wedge (and not with --shots)\n";
      return 2;
    }
  }

  // Signals are taken by sigwait on this thread; the simulator's thread never
  // sees them. A shell may start us with SIGINT ignored (background job), and
  // an ignored signal never arrives: take the default disposition first.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  sd::sim::Simulator sim;
  sim.set_shot_settings(o.shots);
  sim.set_faults(o.faults);
  sim.set_log_limit(10000);
  // Both processors start in a boot manager that takes a firmware image, as on a unit.
  if (o.boot_manager)
    sd::sim::install_boot_manager(sim, std::make_shared<sd::sim::BootManager>(sd::sim::BootManagerConfig{}));
  if (o.verbose) {
    const auto start = sim.started_at();
    sim.set_log_listener([start](const sd::sim::LoggedFrame& f) {
      std::printf("%s\n", sd::sim::describe(f, start).c_str());
      std::fflush(stdout);
    });
  }
  if (o.link == radarsim::Options::Link::Tcp) {
    const int port = sim.start_tcp(o.host, o.port);
    if (port < 0) {
      std::cerr << "radarsim: " << sim.last_error() << "\n";
      return 1;
    }
    std::printf("listening on %s:%d\n", o.host.c_str(), port);
  } else {
    const std::string path = sim.start_pty();
    if (path.empty()) {
      std::cerr << "radarsim: " << sim.last_error() << "\n";
      return 1;
    }
    std::printf("pty %s\n", path.c_str());
  }
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop_signals, &sig);
  sim.stop();
  return 0;
}
