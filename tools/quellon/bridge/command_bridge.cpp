// bridge: the quellon command that runs a Bridge with the tool's radar
// session: `quellon [CONNECTION] bridge open-connect|opengolfsim [HOST[:PORT]]`.
#include <chrono>
#include <cstdio>
#include <thread>

#include <CLI/CLI.hpp>

#include "bridge.h"
#include "commands.h"
#include "output_watch.h"
#include "sim/simulator.h"

namespace quellon_tool {

namespace {

// Splits the text at its last colon. Without a colon `port` is left as the caller set it, so the
// default must be in place before the call. "sim:3111" gives host "sim" and port 3111; "sim:" and
// ":3111" are refused because both parts must be present.
bool parse_address(const std::string& text, std::string& host, int& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    host = text;
    return !host.empty();
  }
  if (text.find(':') != colon) return false;  // IPv6 forms: the bridge speaks IPv4
  host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  // The digits are checked before std::stoi, which throws on text such as "abc" and accepts a
  // sign. Five digits give at most 99999, so the conversion cannot overflow an int; the range test
  // below then refuses 0 and 70000.
  if (host.empty() || digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(digits);
  return port >= 1 && port <= 65535;
}

// A stable name for the simulator's display: the bridge and the radar's hardware id.
std::string device_id(TQuellonHandle h) {
  TKelbryInfo info{};
  int32_t err = errZero;
  std::string id = "Quellon bridge";
  // When the request fails, the id stays the fixed text alone, so the caller has a usable name
  // either way.
  if (GetKelbryInfo(h, &info, &err)) {
    char hex[16];
    id += " ";
    for (const uint8_t b : info.KbryID) {
      // Two digits per byte keep leading zeros: the bytes 0x0A and 0x1F append "0A1F".
      std::snprintf(hex, sizeof hex, "%02X", b);
      id += hex;
    }
  }
  return id;
}

}  // namespace

void add_bridge_command(CLI::App& app, Options& o) {
  CLI::App* bridge = app.add_subcommand("bridge", "send each shot to a golf simulator and keep the radar armed");
  bridge->fallthrough();
  bridge->require_subcommand(1);
  struct Kind {
    const char* name;
    const char* what;
  };
  for (const Kind& k : {Kind{"open-connect", "a simulator of the Open Connect v1 convention (default 127.0.0.1:921)"},
                        Kind{"opengolfsim", "OpenGolfSim's shot interface (default 127.0.0.1:3111)"}}) {
    CLI::App* sub = bridge->add_subcommand(k.name, k.what);
    sub->fallthrough();
    // The handler runs during parsing and holds `o` by reference, so `o` must outlive the parsing
    // by `app`.
    sub->add_option_function<std::string>(
           "ADDRESS", [&o](const std::string& v) { o.args.push_back(v); }, "the simulator: HOST or HOST:PORT")
        ->type_name("HOST[:PORT]");
    sub->add_flag("--once", o.once, "end after one shot sent (a radar not reachable at start ends it at once)");
    sub->add_flag("--json", o.json, "JSON Lines on stdout: each object sent and received, each change of a link");
    sub->add_flag("--flip-azimuth", o.flip_azimuth, "mirror the launch direction (and the club's path and face)");
    sub->add_flag("--flip-side-spin", o.flip_side_spin, "mirror the side spin (and so the spin axis)");
  }
}

int run_bridge(Session& session, StopSignals& signals, const Options& o, bool connected) {
  using bridge::Protocol;
  if (o.words.empty() || o.words.size() > 2) return usage_error("bridge wants open-connect or opengolfsim [HOST[:PORT]]");
  bridge::BridgeConfig config;
  if (o.words[0] == "open-connect") {
    config.protocol = Protocol::OpenConnect;
  } else if (o.words[0] == "opengolfsim") {
    config.protocol = Protocol::OpenGolfSim;
  } else {
    return usage_error("bridge wants open-connect or opengolfsim, not \"" + o.words[0] + "\"");
  }
  // Set before the address is parsed, because parse_address keeps this value when the user gives a
  // host alone.
  config.port = bridge::default_port(config.protocol);
  if (o.words.size() == 2 && !parse_address(o.words[1], config.host, config.port))
    return usage_error("bridge wants the simulator as HOST or HOST:PORT, for example 127.0.0.1:" +
                       std::to_string(config.port));
  config.orientation.flip_azimuth = o.flip_azimuth;
  config.orientation.flip_side_spin = o.flip_side_spin;
  config.once = o.once;
  config.json_log = o.json;
  config.radar_open = connected;
  config.radar_address = session.describe();
  if (connected) {
    config.device_id = device_id(session.handle());
  } else {
    config.device_id = "Quellon bridge";  // until the radar answers with its id
    // The callback holds `session` by reference and asks for the id at the time of the call, when
    // the handle can have a radar behind it.
    config.name_device = [&session] { return device_id(session.handle()); };
  }
  config.reopen_radar = [&session](std::string& why) { return session.reconnect(why); };
  config.usb_link = o.conn.link == Link::Usb;
  if (sd::sim::Simulator* sim = session.simulator()) {
    // A swing every few seconds, so the simulator also sees heartbeats between shots.
    sd::sim::ShotSettings shots = sim->shot_settings();
    shots.delay = std::chrono::seconds(3);
    sim->set_shot_settings(shots);
  }

  bridge::Bridge b(session.handle(), config);
  OutputWatch output(signals);  // a closed standard output stops the bridge as Ctrl-C does
  // Ctrl-C and SIGTERM end the bridge: a thread waits for them and stops it.
  bool finished = false;
  // The wait ends on a stop signal or once `finished` is set, so stop() is also called after run()
  // has returned by itself. The thread uses `b` and `finished` by reference and must be joined
  // before either goes out of scope.
  std::thread stopper([&] {
    signals.wait_until(std::chrono::steady_clock::time_point::max(), [&] { return finished; });
    b.stop();
  });
  const int status = b.run();
  {
    // Setting the flag under the mutex of the signals keeps the waiter from testing it, finding it
    // false and then missing the notify below; the join would then hang.
    std::lock_guard<std::mutex> lock(signals.mutex());
    finished = true;
  }
  signals.notify();
  stopper.join();
  if (status != kExitOk) std::fprintf(stderr, "quellon: bridge: no shot was sent\n");
  return status;
}

}  // namespace quellon_tool
