// quellon: command-line client of libquellon. See `quellon --help`.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "commands.h"
#include "session.h"
#include "stop_signals.h"
#include "tool_options.h"

namespace quellon_tool {

int device_error(const std::string& what, int32_t err) {
  std::fprintf(stderr, "quellon: %s: %s\n", what.c_str(), ErrorText(err));
  return kExitDevice;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "quellon: %s\n(quellon --help lists the commands)\n", message.c_str());
  return kExitUsage;
}

bool write_output(const Options& o, const std::string& text) {
  if (o.output.empty()) {
    std::fputs(text.c_str(), stdout);
    return true;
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
    {"info", run_info},       {"params", run_params}, {"dparam", run_dparam},
    {"tilt", run_tilt},       {"state", run_state},   {"samples", run_samples},
    {"track", run_track},     {"club", run_club},     {"firmware", run_firmware},
};

int run(int argc, char** argv) {
  Options o;
  std::string error;
  if (!parse_options(argc, argv, o, error)) return usage_error(error);
  if (o.help) {
    std::fputs(usage_text(), stdout);
    return kExitOk;
  }
  if (o.command.empty()) {
    std::fputs(usage_text(), stderr);
    return kExitUsage;
  }
  if (o.command == "list") return run_list(o);
  if (o.command == "raw") return run_raw(o);

  Runner runner = nullptr;
  const bool watch = o.command == "watch";
  const bool bridge = o.command == "bridge";
  for (const Command& c : kCommands)
    if (o.command == c.name) runner = c.run;
  if (runner == nullptr && !watch && !bridge) return usage_error("unknown command \"" + o.command + "\"");
  if (o.link == Link::None) return usage_error("give a connection: --tcp HOST:PORT, --com N, --usb N or --sim");

  StopSignals signals;  // before the library starts its threads, so they inherit the blocked signals
  Session session;
  int32_t err = errZero;
  if (!session.open(o, err, error)) {
    if (err == -1) {
      std::fprintf(stderr, "quellon: %s\n", error.c_str());
      return kExitDevice;
    }
    return device_error("connecting", err);
  }
  signals.set_abort_handle(session.handle());
  const int status = watch    ? run_watch(session, signals, o)
                     : bridge ? run_bridge(session, signals, o)
                              : runner(session, o);
  signals.set_abort_handle(0);
  return status;
}

}  // namespace
}  // namespace quellon_tool

int main(int argc, char** argv) { return quellon_tool::run(argc, argv); }
