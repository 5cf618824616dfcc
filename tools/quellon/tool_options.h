// Command line of the quellon tool: the connection options, the output
// options and the subcommand with its words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quellon_tool {

enum class Link { None, Tcp, Com, Usb, Sim };
enum class Progress { Auto, Always, Never };

struct Options {
  Link link = Link::None;
  std::string host;      // --tcp HOST:PORT
  int port = 0;
  int device = 0;        // --com N (N >= 1) or --usb N (N >= 0)
  int baud = 115200;     // --baud (COM and USB links)
  int target = -1;       // --target ID; -1: the library's default (the signal processor)
  bool json = false;
  bool fast = false;     // samples download --fast
  bool avr = false;      // firmware write --avr
  bool once = false;            // bridge --once
  bool flip_azimuth = false;    // bridge --flip-azimuth
  bool flip_side_spin = false;  // bridge --flip-side-spin
  std::string output;    // -o FILE
  std::string info;      // firmware write --info TEXT
  int count = 0;         // watch --count N: stop after N shots (0: until Ctrl-C)
  double timeout_s = 0;  // watch --timeout S / raw --timeout S (0: the command's default)
  Progress progress = Progress::Auto;
  bool help = false;
  std::string command;             // first word
  std::vector<std::string> words;  // the words after it
};

// Parses argv into `options`; false with a message in `error` (a usage error).
bool parse_options(int argc, char** argv, Options& options, std::string& error);

// Integer in decimal or 0x hex; false when `text` is not a whole number.
bool parse_int(const std::string& text, std::int64_t& value);
bool parse_double(const std::string& text, double& value);

const char* usage_text();

}  // namespace quellon_tool
