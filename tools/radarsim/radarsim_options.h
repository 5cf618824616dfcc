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
  std::string shots_file;
  std::string shot_name;  // one built-in shot always
  sd::sim::ShotSettings shots;
  sd::sim::FaultConfig faults;
};

// Parses argv; false with a message in `error`.
bool parse_options(int argc, char** argv, Options& options, std::string& error);
const char* usage_text();

}  // namespace radarsim
