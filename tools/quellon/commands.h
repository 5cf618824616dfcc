// The subcommands of the quellon tool. Each returns the exit status:
// 0 success, 1 device or link error, 2 usage error.
#pragma once

#include <string>

#include "session.h"
#include "stop_signals.h"
#include "tool_options.h"

namespace quellon_tool {

constexpr int kExitOk = 0;
constexpr int kExitDevice = 1;
constexpr int kExitUsage = 2;

// "quellon: WHAT: <library error text>" on stderr; returns kExitDevice.
int device_error(const std::string& what, int32_t err);
// "quellon: MESSAGE" and a hint on stderr; returns kExitUsage.
int usage_error(const std::string& message);
// Writes `text` to the file named by -o, or to stdout without -o. False
// (with a message on stderr) when the file cannot be written.
bool write_output(const Options& options, const std::string& text);

// Checks of a command's words and files that need no radar (exit status, 0 when fine).
int check_before_connecting(const Options& options);

int run_list(const Options& options);
int run_arm(Session& session, const Options& options);
int run_disarm(Session& session, const Options& options);
int run_info(Session& session, const Options& options);
// `connected` false: the link did not open and watch --reconnect waits for the radar.
int run_watch(Session& session, StopSignals& signals, const Options& options, bool connected = true);
// bridge: shots to a golf simulator (bridge/command_bridge.cpp). `connected`
// false: the link did not open and the bridge waits for the radar.
int run_bridge(Session& session, StopSignals& signals, const Options& options, bool connected = true);
int run_params(Session& session, const Options& options);
int run_dparam(Session& session, const Options& options);
int run_tilt(Session& session, const Options& options);
int run_state(Session& session, const Options& options);
int run_samples(Session& session, const Options& options);
int run_track(Session& session, const Options& options);
int run_club(Session& session, const Options& options);
int run_firmware(Session& session, const Options& options);
// raw opens its own link (the library has no export for arbitrary messages).
int run_raw(const Options& options);

}  // namespace quellon_tool
