// The bridge from the radar to a golf simulator: each shot goes out to the
// simulator from the library's callback itself, one JSON object, in the
// simulator's convention; heartbeats (Open Connect, every 2 s while idle and
// as soon as the radar is ready again) or status objects (OpenGolfSim, on
// each change) tell it whether the radar is ready; replies are read and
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
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bridge_log.h"
#include "result_repeats.h"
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
  // The radar's link is open when the bridge starts. When not, the bridge
  // says on stderr that it waits for `radar_address` and opens it with the
  // same growing pause as after a loss; the simulator hears "not ready" meanwhile.
  bool radar_open = true;
  std::string radar_address;
  // When the radar opens late: called once its link is up, before it is
  // armed; the text it returns becomes the DeviceID from then on.
  std::function<std::string()> name_device;
  // The radar's link is USB: its read errors include passing ones, and only
  // "device not found" (255) and "invalid handle" (1) mean it is gone.
  bool usb_link = false;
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
  // The simulator's connection is up (for diagnostics and tests); any thread.
  bool simulator_connected();

  // From the library's callbacks.
  void shot(const LaunchData& shot);
  void first_generation_shot(const TFlightResults& results);
  void second_generation_shot(const TFlightResults2& results);
  void radar_read_error(int32_t code);

 private:
  using Clock = std::chrono::steady_clock;
  bool reopen_radar(std::string& why);
  void wake();
  void drain_wake();
  void try_connect();
  void disconnected(const std::string& why);
  bool send_locked(const std::string& object, std::chrono::milliseconds timeout);
  void send_status_if_changed();
  void send_heartbeat_if_due();
  void read_replies();
  void on_reply(const Reply& reply);

  const TQuellonHandle radar_;
  const BridgeConfig config_;
  BridgeLog log_;
  RadarKeeper keeper_;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  ResultRepeats repeats_;
  std::atomic<bool> seen_second_generation_{false};
  std::atomic<bool> ready_{false};

  // The simulator's connection and what goes out on it. A shot is sent on
  // the library's reader thread the moment it arrives; heartbeats and status
  // on the main thread, which alone opens, reads and closes the connection.
  std::mutex link_mu_;
  std::string device_id_;
  bool device_named_ = false;  // the keeper's thread only
  SimulatorLink link_;
  bool broken_ = false;  // a send failed: the main thread closes the connection
  std::string broken_reason_;
  Clock::time_point last_send_{};
  int shot_number_ = 0;
  int sent_status_ = -1;  // OpenGolfSim: the readiness last sent (-1: none on this connection)
  bool heartbeat_ready_ = true;  // Open Connect: the readiness the last heartbeat told
  bool once_sent_ = false;

  // Main thread only.
  ReplyStream replies_;
  Clock::time_point next_connect_{};
  std::chrono::milliseconds pause_{0};
  bool reported_unreachable_ = false;
  bool once_reply_ = false;
  int reply_problems_ = 0;  // bad replies on this connection
};

}  // namespace quellon_tool::bridge
