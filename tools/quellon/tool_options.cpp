#include "tool_options.h"

#include <cerrno>
#include <cstdlib>

namespace quellon_tool {

bool parse_int(const std::string& text, std::int64_t& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  value = v;
  return true;
}

bool parse_double(const std::string& text, double& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  value = v;
  return true;
}

namespace {

bool parse_target(const std::string& text, int& target) {
  if (text == "dsp") {
    target = 0x30;
    return true;
  }
  if (text == "avr") {
    target = 0x40;
    return true;
  }
  std::int64_t v = 0;
  if (!parse_int(text, v) || v < 0 || v > 255) return false;
  target = static_cast<int>(v);
  return true;
}

bool set_link(Options& o, Link link, std::string& error) {
  if (o.link != Link::None) {
    error = "give only one of --tcp, --com, --usb and --sim";
    return false;
  }
  o.link = link;
  return true;
}

}  // namespace

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  std::vector<std::string> positional;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string inline_value;
    bool has_inline = false;
    if (!options_end && arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inline_value = arg.substr(eq + 1);
        arg.resize(eq);
        has_inline = true;
      }
    }
    auto take = [&](std::string& out) {
      if (has_inline) {
        out = inline_value;
        return true;
      }
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    std::int64_t n = 0;
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--tcp") {
      if (!take(v) || !set_link(o, Link::Tcp, error)) return false;
      const std::size_t colon = v.rfind(':');
      if (colon == std::string::npos || !parse_int(v.substr(colon + 1), n) || n < 1 || n > 65535) {
        error = "--tcp wants HOST:PORT, for example 192.168.1.20:5000";
        return false;
      }
      o.host = v.substr(0, colon);
      o.port = static_cast<int>(n);
    } else if (arg == "--com" || arg == "--usb") {
      const bool com = arg == "--com";
      if (!take(v) || !set_link(o, com ? Link::Com : Link::Usb, error)) return false;
      if (!parse_int(v, n) || n < (com ? 1 : 0) || n > 255) {
        error = com ? "--com wants a port number from 1 (COM1 is /dev/ttyUSB0)" : "--usb wants a device number from 0";
        return false;
      }
      o.device = static_cast<int>(n);
    } else if (arg == "--sim") {
      if (!set_link(o, Link::Sim, error)) return false;
    } else if (arg == "--baud") {
      if (!take(v)) return false;
      if (!parse_int(v, n) || n <= 0 || n > 4000000) {
        error = "--baud wants a rate in bits per second";
        return false;
      }
      o.baud = static_cast<int>(n);
    } else if (arg == "--target") {
      if (!take(v)) return false;
      if (!parse_target(v, o.target)) {
        error = "--target wants dsp, avr or a device address (0x30, 0x40)";
        return false;
      }
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--fast") {
      o.fast = true;
    } else if (arg == "--avr") {
      o.avr = true;
    } else if (arg == "--once") {
      o.once = true;
    } else if (arg == "--flip-azimuth") {
      o.flip_azimuth = true;
    } else if (arg == "--flip-side-spin") {
      o.flip_side_spin = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!take(o.output)) return false;
    } else if (arg == "--info") {
      if (!take(o.info)) return false;
    } else if (arg == "--count") {
      if (!take(v)) return false;
      if (!parse_int(v, n) || n < 0 || n > 1000000) {
        error = "--count wants a number of shots";
        return false;
      }
      o.count = static_cast<int>(n);
    } else if (arg == "--timeout") {
      if (!take(v)) return false;
      if (!parse_double(v, o.timeout_s) || o.timeout_s <= 0 || o.timeout_s > 1e6) {
        error = "--timeout wants a number of seconds";
        return false;
      }
    } else if (arg == "--progress") {
      if (!take(v)) return false;
      if (v == "auto") {
        o.progress = Progress::Auto;
      } else if (v == "always") {
        o.progress = Progress::Always;
      } else if (v == "never") {
        o.progress = Progress::Never;
      } else {
        error = "--progress wants auto, always or never";
        return false;
      }
    } else if (double number = 0; parse_double(arg, number)) {
      positional.push_back(arg);  // a negative value (tilt set -2.5)
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (!positional.empty()) {
    o.command = positional.front();
    o.words.assign(positional.begin() + 1, positional.end());
  }
  return true;
}

const char* usage_text() {
  return R"(usage: quellon [CONNECTION] [OPTIONS] COMMAND [ARGS]

Connection (one of):
  --tcp HOST:PORT     the radar's network link (dotted IPv4 address)
  --com N             COM port N: /dev/ttyUSB<N-1>, or $SPORTDEVICE_COMPORT_DIR/comN
  --usb N             USB device N through the USBXpress vendor library
  --sim               start the built-in device simulator on loopback and use it
  --baud RATE         line rate for --com and --usb (default 115200)
  --target ID         address requests go to: dsp (0x30, default), avr (0x40) or a number

Commands:
  list                        USB devices and COM ports of radar bridges (no connection needed)
  info                        identification of both processors, versions, state, battery
  watch [--json] [--count N] [--timeout S]
                              arm, print each shot, re-arm; Ctrl-C disarms and closes
  params get [--json]         the target's radar parameters
  params set INDEX=VALUE...   change parameters (read, change, write back)
  dparam get ID... [--json]   dynamic parameters of the target
  dparam set ID VALUE         a value with "." or "e" is sent as a float, else as an integer
  tilt get | tilt set DEGREES
  state [--json]              device state of the target and the armed state
  samples download [--fast] -o FILE
  samples upload FILE
  track download [-o FILE]    processed ball track of the last shot (JSON)
  club download [-o FILE]     club data of the last shot (JSON)
  firmware write [--avr] IMAGE [--info TEXT]
  bridge open-connect [HOST[:PORT]]   (default 127.0.0.1:921)
  bridge opengolfsim [HOST[:PORT]]    (default 127.0.0.1:3111)
        [--once] [--json] [--flip-azimuth] [--flip-side-spin]
                              send each shot to a golf simulator and keep the radar armed;
                              --once: end after one shot; --json: log what is sent and received;
                              the flips mirror the launch direction or the side spin
  raw TYPE [HEX...] [--timeout S]
                              send one message to the target, print the answer (--tcp, --com, --sim)

Output:
  --json                      JSON instead of text (watch: JSON Lines, one object per shot)
  --progress=auto|always|never
                              progress bar on stderr for long operations (auto: when a terminal)

Exit status: 0 success, 1 device or link error, 2 usage error.
)";
}

}  // namespace quellon_tool
