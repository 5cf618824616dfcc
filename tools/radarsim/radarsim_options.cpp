#include "radarsim_options.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace radarsim {

namespace {

bool to_number(const char* text, double lo, double hi, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && out >= lo && out <= hi;
}

std::chrono::milliseconds ms(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5));
}

}  // namespace

const char* usage_text() {
  return "usage: radarsim (--tcp HOST:PORT | --pty) [options]\n"
         "\n"
         "A simulated golf radar (signal processor 0x30 and microcontroller 0x40 behind one link).\n"
         "Runs until interrupted (SIGINT or SIGTERM).\n"
         "\n"
         "Link (one of):\n"
         "  --tcp HOST:PORT        listen on TCP (port 0: any free port); prints 'listening on HOST:PORT';\n"
         "                         serves one connection at a time\n"
         "  --pty                  create a pseudo-terminal; prints 'pty PATH' (the slave, usable as a COM port\n"
         "                         through SPORTDEVICE_COMPORT_DIR/comN)\n"
         "\n"
         "Shots:\n"
         "  --shot NAME            always this built-in shot: driver, 7-iron or wedge (default: all in turn)\n"
         "  --shots FILE           shots from a file of JSON lines, played in turn\n"
         "  --delay SECONDS        from arming (or reprocessing) to the shot (default 0.3)\n"
         "  --auto-shot SECONDS    shoot again this often while armed (default: one shot per arm)\n"
         "  --no-shot-on-arm       arming alone does not shoot\n"
         "  --disarm-after-shot    disarm after each shot\n"
         "  --results FORM         2 (MSG_DIST_RESULTS2, default), 1 (MSG_DIST_RESULTS) or both\n"
         "  --track                send the realtime track before the results\n"
         "  --club                 send the club summary after the results\n"
         "  --speed-profile        send the club speed profile\n"
         "  --spin                 send the spin table\n"
         "  --resend-interval S    resend unacknowledged results this often (default 0.25)\n"
         "  --resend-count N       resends before giving up (default 3)\n"
         "\n"
         "Faults (probabilities 0 to 1; deterministic for a seed):\n"
         "  --seed N               seed of the fault dice (default 1)\n"
         "  --drop P               drop answers\n"
         "  --delay-answers P      delay answers by --answer-delay\n"
         "  --answer-delay S       delay of delayed answers (default 1.2, beyond the host's limit)\n"
         "  --duplicate P          answer twice\n"
         "  --wrong-sender P       answer from the other processor's address\n"
         "  --garbage P            idle bytes between frames\n"
         "  --corrupt P            wrong checksums\n"
         "  --split P              frames written in pieces of 1 to 3 bytes\n"
         "  --close-after N        close the TCP connection after N frames\n"
         "\n"
         "Other:\n"
         "  -v, --verbose          print every frame received and sent, with times\n"
         "  -h, --help             this text\n";
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    auto number = [&](double lo, double hi, double& out) {
      const char* v = nullptr;
      if (!value(v)) return false;
      if (!to_number(v, lo, hi, out)) {
        error = a + ": not a number in range: " + v;
        return false;
      }
      return true;
    };
    double d = 0;
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--verbose" || a == "-v") {
      o.verbose = true;
    } else if (a == "--pty") {
      o.link = Options::Link::Pty;
    } else if (a == "--tcp") {
      if (!value(v)) return false;
      const std::string hp = v;
      const auto colon = hp.rfind(':');
      if (colon == std::string::npos || !to_number(hp.c_str() + colon + 1, 0, 65535, d)) {
        error = "--tcp wants HOST:PORT, got " + hp;
        return false;
      }
      o.link = Options::Link::Tcp;
      o.host = hp.substr(0, colon);
      o.port = static_cast<int>(d);
    } else if (a == "--shot") {
      if (!value(v)) return false;
      o.shot_name = v;
    } else if (a == "--shots") {
      if (!value(v)) return false;
      o.shots_file = v;
    } else if (a == "--delay") {
      if (!number(0, 3600, d)) return false;
      o.shots.delay = ms(d);
    } else if (a == "--auto-shot") {
      if (!number(0.01, 3600, d)) return false;
      o.shots.auto_interval = ms(d);
    } else if (a == "--no-shot-on-arm") {
      o.shots.shoot_after_arm = false;
    } else if (a == "--disarm-after-shot") {
      o.shots.disarm_after_shot = true;
    } else if (a == "--results") {
      if (!value(v)) return false;
      const std::string f = v;
      if (f != "1" && f != "2" && f != "both") {
        error = "--results wants 1, 2 or both";
        return false;
      }
      o.shots.send_results = f != "2";
      o.shots.send_results2 = f != "1";
    } else if (a == "--track") {
      o.shots.send_track = true;
    } else if (a == "--club") {
      o.shots.send_club = true;
    } else if (a == "--speed-profile") {
      o.shots.send_speed_profile = true;
    } else if (a == "--spin") {
      o.shots.send_spin = true;
    } else if (a == "--resend-interval") {
      if (!number(0.001, 60, d)) return false;
      o.shots.resend_interval = ms(d);
    } else if (a == "--resend-count") {
      if (!number(0, 1000, d)) return false;
      o.shots.resend_count = static_cast<int>(d);
    } else if (a == "--seed") {
      if (!number(0, 4294967295.0, d)) return false;
      o.faults.seed = static_cast<std::uint32_t>(d);
    } else if (a == "--drop") {
      if (!number(0, 1, o.faults.drop_answer)) return false;
    } else if (a == "--delay-answers") {
      if (!number(0, 1, o.faults.delay_answer)) return false;
    } else if (a == "--answer-delay") {
      if (!number(0, 3600, d)) return false;
      o.faults.answer_delay = ms(d);
    } else if (a == "--duplicate") {
      if (!number(0, 1, o.faults.duplicate_answer)) return false;
    } else if (a == "--wrong-sender") {
      if (!number(0, 1, o.faults.wrong_sender)) return false;
    } else if (a == "--garbage") {
      if (!number(0, 1, o.faults.garbage)) return false;
    } else if (a == "--corrupt") {
      if (!number(0, 1, o.faults.corrupt_checksum)) return false;
    } else if (a == "--split") {
      if (!number(0, 1, o.faults.split_writes)) return false;
    } else if (a == "--close-after") {
      if (!number(0, 1e9, d)) return false;
      o.faults.close_after_frames = static_cast<int>(d);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (!o.help && o.link == Options::Link::None) {
    error = "give --tcp HOST:PORT or --pty";
    return false;
  }
  return true;
}

}  // namespace radarsim
