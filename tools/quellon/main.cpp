// quellon: command-line client of libquellon. See `quellon --help`.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "command_line.h"
#include "commands.h"
#include "session.h"
#include "stop_signals.h"
#include "tool_options.h"

#ifndef QUELLON_TOOL_VERSION
#define QUELLON_TOOL_VERSION "0"
#endif

namespace quellon_tool {

int device_error(const std::string& what, int32_t err) {
  std::fprintf(stderr, "quellon: %s: %s\n", what.c_str(), ErrorText(err));
  return kExitDevice;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "quellon: %s\n(quellon --help lists the commands, quellon COMMAND --help their usage)\n",
               message.c_str());
  return kExitUsage;
}

bool write_output(const Options& o, const std::string& text) {
  if (o.output.empty() || o.output == "-") {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0;
  }
  std::ofstream out(o.output, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "quellon: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

namespace {

using Runner = int (*)(Session&, const Options&);

struct Command {
  const char* name;
  Runner run;
};

constexpr Command kCommands[] = {
    {"info", run_info},   {"params", run_params}, {"dparam", run_dparam}, {"tilt", run_tilt},
    {"state", run_state}, {"arm", run_arm},       {"disarm", run_disarm}, {"samples", run_samples},
    {"track", run_track}, {"club", run_club},     {"firmware", run_firmware},
};

int run(int argc, char** argv) {
  Options o;
  CLI::App app{"quellon: talks to the Doppler golf radar through libquellon", "quellon"};
  app.set_version_flag("--version", std::string("quellon ") + QUELLON_TOOL_VERSION);
  build_command_line(app, o);
  if (const int status = tools::parse_command_line(app, argc, argv); status >= 0) return status;
  finish_command_line(app, o);

  if (o.command == "list") {
    if (o.conn.link != Link::None) return usage_error("list needs no connection");
    return run_list(o);
  }
  // Checks that need no radar come before connecting (a bad image, an unwritable output file).
  if (const int status = check_before_connecting(o); status != kExitOk) return status;
  if (o.conn.link == Link::None) return usage_error(connection_hint());
  if (o.command == "raw") return run_raw(o);

  Runner runner = nullptr;
  const bool watch = o.command == "watch";
  const bool bridge = o.command == "bridge";
  for (const Command& c : kCommands)
    if (o.command == c.name) runner = c.run;
  if (runner == nullptr && !watch && !bridge) return usage_error("unknown command \"" + o.command + "\"");

  // A closed standard output shows as a failed write (EPIPE), not a killed tool.
  std::signal(SIGPIPE, SIG_IGN);
  StopSignals signals;  // before the library starts its threads, so they inherit the blocked signals
  Session session;
  const bool connected = session.open(o.conn);  // when not, the session said why
  // watch --reconnect and the bridge (without --once) wait for a radar that is not
  // there yet; everything else ends here.
  const bool waits = (watch && o.reconnect) || (bridge && !o.once);
  if (!connected && !(waits && session.handle() != 0)) return kExitDevice;
  signals.set_abort_handle(session.handle());
  const int status = watch    ? run_watch(session, signals, o, connected)
                     : bridge ? run_bridge(session, signals, o, connected)
                              : runner(session, o);
  signals.set_abort_handle(0);
  return status;
}

}  // namespace
}  // namespace quellon_tool

int main(int argc, char** argv) { return quellon_tool::run(argc, argv); }
