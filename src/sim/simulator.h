// A scriptable radar: the device side of the protocol over TCP or a
// pseudo-terminal, for tests and for the radarsim tool.
//
// Typical test:
//
//   sd::sim::Simulator sim;
//   const int port = sim.start_tcp("127.0.0.1", 0);   // or: sim.start_pty() -> "/dev/pts/N"
//   ... connect a host to 127.0.0.1:port, send MSG_ARM ...
//   sim.wait_for([&] { return sim.count(LoggedFrame::Direction::Sent, MSG_DIST_RESULTS2) > 0; },
//                std::chrono::seconds(2));
//   sim.trigger_shot();                                 // a shot now, armed or not
//   sim.set_responder(MSG_PARM_GET, [](DeviceState&, const TRadarMessage& r) {
//     return sd::sim::Outcome{};                        // scripted silence
//   });
//   sim.with_state([](DeviceState& s) { s.battery_percent = 12; });
//   for (const LoggedFrame& f : sim.frame_log()) ...   // every frame, with times
//
// Threads: one service thread per started simulator owns the link; it reads,
// answers, runs timers and writes. Every public member may be called from any
// other thread. Responders run on the service thread with the simulator's
// lock held: they get the state as an argument and must not call members of
// the simulator.
//
// Links: TCP serves one connection at a time and waits for the next when it
// ends; frames due while no host is connected are dropped. The pty stays open
// from start to stop; a client may close and reopen its slave path.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/device_state.h"
#include "sim/fault_injection.h"
#include "sim/frame_log.h"
#include "sim/request_handlers.h"
#include "sim/shot.h"

namespace sd::sim {

struct ShotSettings {
  std::vector<Shot> shots;  // the set to play; empty = the built-in driver, 7-iron, wedge
  int fixed_index = -1;     // -1: cycle through the set; otherwise always this one

  bool shoot_after_arm = true;  // a shot after MSG_ARM (arm) and MSG_SIM
  std::chrono::milliseconds delay{300};          // from arm / reprocess to the shot
  std::chrono::milliseconds auto_interval{0};    // > 0: another shot this long after each, while armed
  bool disarm_after_shot = false;

  // What a shot sends, in this order: realtime track (header, then blocks of
  // up to 8 points), results, club summary, speed profile, spin table. The
  // process-flags dynamic parameter adds the track (PF_SEND_REALTIME_PRC),
  // the speed profile (PF_SEND_CLUB_SPEED_PROFILE) and the spin table
  // (PF_SEND_FM_SPIN_INFO).
  bool send_track = false;
  bool send_results2 = true;   // MSG_DIST_RESULTS2
  bool send_results = false;   // MSG_DIST_RESULTS
  bool send_club = false;
  bool send_speed_profile = false;
  bool send_spin = false;
  std::chrono::milliseconds part_gap{5};  // between the messages of one shot

  // Results are resent until the host's MSG_ACKED (data 10 54 or 10 68).
  std::chrono::milliseconds resend_interval{250};
  int resend_count = 3;  // resends after the first send
};

// Overrides the built-in handler of one request type.
using Responder = std::function<Outcome(DeviceState& state, const TRadarMessage& request)>;

class Simulator {
 public:
  explicit Simulator(DeviceState initial = default_device_state());
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Starts serving. Returns the bound port (start_tcp) or the slave path
  // (start_pty); -1 / "" on failure, with the reason in last_error().
  // A simulator is started once.
  int start_tcp(const std::string& host = "127.0.0.1", int port = 0);
  std::string start_pty();
  void stop();  // ends the service thread and closes the link; idempotent
  std::string last_error() const;

  // Device state, under the lock.
  template <typename F>
  auto with_state(F&& f) {
    std::unique_lock<std::mutex> lock(mu_);
    struct Notify {
      Simulator* s;
      ~Notify() { s->changed_locked(); }
    } notify{this};
    return f(state_);
  }
  DeviceState state() const;

  // Configuration; takes effect for what happens next.
  void set_shot_settings(const ShotSettings& settings);
  ShotSettings shot_settings() const;
  void set_faults(const FaultConfig& faults);  // also reseeds the dice
  void set_responder(std::uint8_t msg_type, Responder responder);
  void clear_responder(std::uint8_t msg_type);

  // Shoots now, armed or not: the next shot of the set, or this one.
  void trigger_shot();
  void trigger_shot(const Shot& shot);
  // Sends any message now (unsolicited: MSG_TEXT, MSG_TIMEOUT ...).
  void send_message(const TRadarMessage& message);

  // The frame log.
  std::vector<LoggedFrame> frame_log() const;
  void clear_log();
  int count(LoggedFrame::Direction direction, std::uint8_t msg_type) const;
  // Called with each new entry, on the service thread with the lock held: it
  // must not call members (radarsim --verbose prints from it).
  void set_log_listener(std::function<void(const LoggedFrame&)> listener);
  // Keeps at most about this many entries, dropping the oldest (default 65536; 0: all;
  // radarsim runs for days).
  void set_log_limit(std::size_t entries);

  bool connected() const;
  int connections() const;  // accepted so far (pty: 1 once started)

  // Waits until `predicate` holds, re-checking after every change (frame,
  // connection, state); false when `timeout` passes first. The predicate
  // runs on the calling thread without the lock and may call members.
  bool wait_for(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

  std::chrono::steady_clock::time_point started_at() const { return started_at_; }

 private:
  struct Event;
  struct PendingResult {
    std::uint64_t shot_id = 0;
    TRadarMessage message{};
    int resends_left = 0;
    bool acked = false;
  };
  struct Outgoing {
    std::vector<std::uint8_t> bytes;
    LoggedFrame entry;
    int chunk = 0;  // > 0: write in pieces of at most this size
    std::chrono::microseconds pause{0};
    bool close_after = false;
  };

  void run();
  void serve_events(std::vector<Outgoing>& out);
  void handle_frame(const TRadarMessage& m, std::vector<Outgoing>& out);
  void schedule(std::chrono::steady_clock::time_point when, Event e);
  void start_shot_locked(const Shot* explicit_shot);
  void append_log_locked(const LoggedFrame& entry);
  void queue_send_locked(const TRadarMessage& m, bool is_answer, std::vector<Outgoing>& out);
  void write_out(std::vector<Outgoing>& out);
  void close_connection();
  void changed_locked();
  std::chrono::steady_clock::time_point next_event_time() const;

  mutable std::mutex mu_;
  std::condition_variable changed_cv_;
  std::uint64_t changes_ = 0;

  DeviceState state_;
  ShotSettings shots_;
  FaultConfig faults_;
  FaultDice dice_;
  std::map<std::uint8_t, Responder> responders_;
  std::vector<LoggedFrame> log_;
  std::size_t log_limit_ = std::size_t{1} << 16;  // a long-running test cannot grow it without bound
  std::function<void(const LoggedFrame&)> log_listener_;
  std::multimap<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>, std::unique_ptr<Event>> events_;
  std::uint64_t event_seq_ = 0;
  std::uint64_t shot_generation_ = 0;
  std::uint64_t next_shot_id_ = 0;
  std::size_t next_shot_index_ = 0;
  std::map<std::uint8_t, PendingResult> pending_results_;  // by MSG_DIST_RESULTS / MSG_DIST_RESULTS2
  std::string error_;
  bool started_ = false;
  bool stopping_ = false;
  bool connected_ = false;
  int connections_ = 0;
  int frames_this_connection_ = 0;

  // Owned by the service thread once started.
  struct Link;
  std::unique_ptr<Link> link_;
  std::thread thread_;
  std::chrono::steady_clock::time_point started_at_ = std::chrono::steady_clock::now();
};

}  // namespace sd::sim
