// The bridge from the radar to a golf simulator: shots from the library's
// callbacks go out to the simulator at once, one JSON object each, in the
// simulator's convention; heartbeats (Open Connect) or status objects
// (OpenGolfSim) tell it whether the radar is ready; replies are read and
// logged. The simulator's connection is kept with a growing pause between
// attempts, and a shot that finds no simulator connected is dropped, never
// sent late. The radar is kept armed by a RadarKeeper.
//
// One bridge per process runs at a time (the library's callbacks carry no
// pointer to it).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bridge_log.h"
#include "launch_data.h"
#include "quellon.h"
#include "radar_keeper.h"
#include "reply_stream.h"
#include "simulator_link.h"

namespace quellon_tool::bridge {

enum class Protocol { OpenConnect, OpenGolfSim };

// "open-connect" and "opengolfsim", as on the command line.
const char* protocol_name(Protocol protocol);
int default_port(Protocol protocol);

struct BridgeConfig {
  Protocol protocol = Protocol::OpenConnect;
  std::string host = "127.0.0.1";
  int port = 921;
  Orientation orientation;
  bool once = false;      // end after the first shot sent (and its reply, or a short wait for it)
  bool json_log = false;
  std::string device_id = "Quellon radar";

  std::chrono::milliseconds heartbeat_interval{2000};  // Open Connect, while no shot is sent
  std::chrono::milliseconds first_reconnect_pause{250};
  std::chrono::milliseconds max_reconnect_pause{5000};
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds send_timeout{1000};
  std::chrono::milliseconds once_reply_wait{2000};

  RadarKeeper::Reopen reopen_radar;  // required
  RadarKeeper::Timing radar_timing;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // Called first thing in the library's shot callback (for measurements).
  std::function<void()> on_callback;
};

class Bridge {
 public:
  Bridge(TQuellonHandle radar, BridgeConfig config);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Runs until stop() or, with `once`, until a shot was sent. Returns the
  // exit status: 0, or 1 when `once` ended without a shot sent.
  int run();
  // Ends run() soon; any thread.
  void stop();

  // From the library's callbacks.
  void shot(const LaunchData& shot);
  void first_generation_shot(const TFlightResults& results);
  void second_generation_shot(const TFlightResults2& results);
  void radar_link_lost();

 private:
  void wake();
  void drain_wake();
  void try_connect();
  void disconnected(const std::string& why);
  bool send(const std::string& object);
  void send_shots();
  void send_status_if_changed();
  void read_replies();
  void on_reply(const Reply& reply);

  const TQuellonHandle radar_;
  const BridgeConfig config_;
  BridgeLog log_;
  RadarKeeper keeper_;
  int wake_fd_ = -1;

  std::mutex mu_;  // guards shots_ and stop_
  std::deque<LaunchData> shots_;
  bool stop_ = false;
  std::atomic<bool> seen_second_generation_{false};
  std::atomic<bool> ready_{false};

  // Main thread only.
  SimulatorLink link_;
  ReplyStream replies_;
  std::chrono::steady_clock::time_point next_connect_{};
  std::chrono::milliseconds pause_{0};
  bool reported_unreachable_ = false;
  std::chrono::steady_clock::time_point last_send_{};
  int shot_number_ = 0;
  int sent_status_ = -1;  // OpenGolfSim: the readiness last sent (-1: none on this connection)
  bool once_sent_ = false;
  bool once_reply_ = false;
};

}  // namespace quellon_tool::bridge
