// Command line of the quellon tool: the connection options, the output
// options and the command with its own options and words.
#pragma once

#include <string>
#include <vector>

#include "connection_options.h"

namespace CLI {
class App;  // the parser; only the .cpp files see CLI11 itself
}  // namespace CLI

namespace quellon_tool {

enum class Progress { Auto, Always, Never };

struct Options {
  Connection conn;
  bool json = false;
  bool fast = false;       // samples download --fast
  bool avr = false;        // firmware write --avr
  bool reconnect = false;  // watch --reconnect
  bool once = false;            // bridge --once
  bool flip_azimuth = false;    // bridge --flip-azimuth
  bool flip_side_spin = false;  // bridge --flip-side-spin
  std::string output;      // -o FILE ("-": standard output)
  std::string info;        // firmware write --info TEXT
  int count = 0;           // watch --count N: stop after N shots (0: until Ctrl-C)
  double timeout_s = 0;    // watch --timeout S / raw --timeout S (0: the command's default)
  Progress progress = Progress::Auto;
  std::string command;             // "params"
  std::vector<std::string> words;  // the action and its words: {"set", "5=42"}
  std::vector<std::string> args;   // filled by the parser; words is built from it
};

// Declares every command and option of the tool on `app`, bound to `options`.
void build_command_line(CLI::App& app, Options& options);
// The bridge command and its options (bridge/command_bridge.cpp).
void add_bridge_command(CLI::App& app, Options& options);
// After a successful parse: fills options.command and options.words.
void finish_command_line(const CLI::App& app, Options& options);

}  // namespace quellon_tool
