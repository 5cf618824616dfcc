// Command line of radarsim.
#pragma once

#include <string>

#include "sim/simulator.h"

namespace radarsim {

struct Options {
  enum class Link { None, Tcp, Pty };
  Link link = Link::None;
  std::string host = "127.0.0.1";
  int port = 0;
  bool verbose = false;
  bool help = false;
  bool version = false;
  bool boot_manager = true;  // the boot managers of both processors answer (firmware writes work)
  std::string shots_file;
  std::string shot_name;  // one built-in shot always
  sd::sim::ShotSettings shots;
  sd::sim::FaultConfig faults;
};

// The default time from arming to the shot: one shot every few seconds with
// a host that re-arms after each (quellon watch).
constexpr double kDefaultDelaySeconds = 3.0;

// Parses argv; false with a message in `error`. --help and --version set
// their flags and succeed.
bool parse_options(int argc, char** argv, Options& options, std::string& error);
std::string usage_text();

}  // namespace radarsim
