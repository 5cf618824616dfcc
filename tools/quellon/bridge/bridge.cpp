/*
 * Passes shots from the radar library's callbacks to a simulator over one connection, while a main
 * loop in run() does everything that can wait. Shots are sent directly on the callback's thread;
 * the loop connects, reads replies, sends heartbeats or status, and sleeps in poll() until the
 * next deadline. Other threads change shared state and then call wake(), which ends that sleep
 * through an eventfd. link_mu_ guards the link and what was last sent on it, and a failed send
 * only sets broken_, leaving the close to the loop.
 */
#include "bridge.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "open_connect_format.h"
#include "opengolfsim_format.h"

namespace quellon_tool::bridge {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A shot's send on the library's reader thread waits at most this long for
// room: a simulator whose receive buffer is full has stopped reading.
constexpr milliseconds kShotSendTimeout{100};
constexpr int kReportedReplyProblems = 10;

// Set by run() before it registers the callbacks and cleared after it has unhooked them, so a
// running callback finds its bridge.
std::atomic<Bridge*> g_bridge{nullptr};

void SPORTDEVICE_CALL on_results(const TFlightResults* r, int32_t) {
  if (Bridge* b = g_bridge.load(); b != nullptr && r != nullptr) b->first_generation_shot(*r);
}
void SPORTDEVICE_CALL on_results2(const TFlightResults2* r, int32_t) {
  if (Bridge* b = g_bridge.load(); b != nullptr && r != nullptr) b->second_generation_shot(*r);
}
void SPORTDEVICE_CALL on_read_error(int32_t code, int32_t) {
  if (Bridge* b = g_bridge.load(); b != nullptr) b->radar_read_error(code);
}

// Milliseconds to wait, rounded up by adding one: 2.4 ms left gives 3. Rounding down would give 0
// in the last millisecond and make the loop spin until the deadline.
int poll_timeout(Clock::time_point now, Clock::time_point until) {
  if (until <= now) return 0;
  const auto ms = std::chrono::duration_cast<milliseconds>(until - now).count() + 1;
  return static_cast<int>(std::min<long long>(ms, 60000));
}

// A member as text whether the simulator sent it as a string or a number; 182.4567 reads
// "182.457". Absent members and other kinds give "", which callers treat as not given.
std::string text_of(const tools::JsonValue* v) {
  if (v == nullptr) return "";
  if (v->is_string()) return v->string;
  if (v->is_number()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v->number);
    return buf;
  }
  return "";
}

}  // namespace

const char* protocol_name(Protocol p) { return p == Protocol::OpenConnect ? "open-connect" : "opengolfsim"; }
int default_port(Protocol p) { return p == Protocol::OpenConnect ? 921 : 3111; }

Bridge::Bridge(TQuellonHandle radar, BridgeConfig config)
    : radar_(radar),
      config_(std::move(config)),
      log_(config_.out, config_.err, config_.json_log, protocol_name(config_.protocol)),
      keeper_(
          radar, [this](std::string& why) { return reopen_radar(why); },
          [this](bool ready, const std::string& event) {
            ready_ = ready;
            if (!event.empty()) log_.status(event);
            wake();
          },
          config_.radar_timing),
      wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      device_id_(config_.device_id),
      device_named_(config_.radar_open),
      pause_(config_.first_reconnect_pause) {}

Bridge::~Bridge() {
  // The keeper's callback writes to wake_fd_, so its thread has to end before the descriptor is
  // closed.
  keeper_.stop();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

// On the keeper's thread.
bool Bridge::reopen_radar(std::string& why) {
  if (!config_.reopen_radar(why)) return false;
  // Asked for at most once, and not at all when the radar was open from the start. The call is
  // made outside link_mu_, so a slow answer does not hold up a shot; only the new text is stored
  // under the lock, since shots and heartbeats read it.
  if (!device_named_ && config_.name_device) {
    std::string id = config_.name_device();
    std::lock_guard<std::mutex> lock(link_mu_);
    device_id_ = std::move(id);
  }
  device_named_ = true;
  return true;
}

// Callable from any thread. Several wakes before the loop gets round to reading add up in the
// counter and cost one pass.
void Bridge::wake() {
  const std::uint64_t one = 1;
  if (wake_fd_ >= 0 && ::write(wake_fd_, &one, sizeof one) < 0) {
    // The counter is full: the main loop has wake-ups waiting anyway.
  }
}

// One read takes the whole count and sets it back to zero, so poll() can sleep again.
void Bridge::drain_wake() {
  std::uint64_t count = 0;
  if (wake_fd_ >= 0 && ::read(wake_fd_, &count, sizeof count) < 0) {
    // Nothing to drain.
  }
}

void Bridge::stop() {
  // Set before the wake, so the loop finds it when it tests its condition again.
  stop_ = true;
  wake();
}

bool Bridge::simulator_connected() {
  std::lock_guard<std::mutex> lock(link_mu_);
  return link_.connected() && !broken_;
}

// Sends one shot at once, on the calling thread. The outcome is gathered in number and dropped
// under the lock and logged after it is released: number stays 0 unless the shot went out.
void Bridge::shot(const LaunchData& s) {
  ready_ = false;  // until re-armed
  keeper_.shot_arrived();
  std::string dropped;
  int number = 0;
  {
    std::lock_guard<std::mutex> lock(link_mu_);
    if (!link_.connected() || broken_) {
      // Never kept for later: a shot sent after a reconnect would be stale.
      dropped = "shot not sent: no simulator connected";
    } else if (!(config_.once && once_sent_)) {
      // If shot 3 fails to send, the next one is 4. Heartbeats carry the latest number given.
      number = ++shot_number_;  // a number once given is never given again
      const std::string object = config_.protocol == Protocol::OpenConnect
                                     ? open_connect_shot(device_id_, number, s, true)
                                     : opengolfsim_shot(s);
      if (send_locked(object, kShotSendTimeout)) {
        if (config_.once) once_sent_ = true;
      } else {
        dropped = "shot " + std::to_string(number) + " not sent: " + broken_reason_;
        number = 0;
      }
    }
  }
  if (number > 0) log_.shot(number, s);
  if (!dropped.empty()) log_.problem(dropped);
  // The loop may have to close a broken link, start the wait for the reply or move its heartbeat
  // deadline.
  wake();
}

void Bridge::first_generation_shot(const TFlightResults& r) {
  if (config_.on_callback) config_.on_callback();
  // Repeats are sorted out before the generation is looked at, and before shot() marks the radar
  // as not ready.
  if (repeats_.repeated(r)) return;
  // A radar that sends both forms sends the second first: take that one only.
  if (seen_second_generation_) return;
  shot(launch_data(r, config_.orientation));
}

void Bridge::second_generation_shot(const TFlightResults2& r) {
  if (config_.on_callback) config_.on_callback();
  if (repeats_.repeated(r)) return;  // a resend is not another swing
  // Stays set for the life of the bridge. It must be set before the first-generation form of the
  // same swing arrives, or that swing would be sent twice.
  seen_second_generation_ = true;
  shot(launch_data(r, config_.orientation));
}

void Bridge::radar_read_error(int32_t code) {
  if (config_.usb_link && code != 255 && code != 1) return;
  ready_ = false;
  keeper_.link_lost();
  wake();
}

// With link_mu_ held (the log's lock is taken inside it, so the log keeps the order of the wire).
bool Bridge::send_locked(const std::string& object, milliseconds timeout) {
  if (broken_) return false;
  std::string error;
  if (!link_.send(object, timeout, error)) {
    // Further sends are refused until the main thread has closed this connection and made a new
    // one.
    broken_ = true;
    broken_reason_ = "sending: " + error;
    return false;
  }
  // Any object counts as a send, so a shot puts the next heartbeat off by a full interval.
  last_send_ = Clock::now();
  log_.sent(object);
  return true;
}

// Main thread only, and without link_mu_ held, as it takes the lock itself. Everything that
// belongs to the old connection is reset: forgetting the sent status makes the next connection get
// one, and emptying the reply stream keeps half an object from being joined to new data.
void Bridge::disconnected(const std::string& why) {
  {
    std::lock_guard<std::mutex> lock(link_mu_);
    link_.close();
    broken_ = false;
    sent_status_ = -1;
  }
  replies_.reset();
  reply_problems_ = 0;
  pause_ = config_.first_reconnect_pause;
  next_connect_ = Clock::now() + pause_;
  reported_unreachable_ = false;
  log_.status("simulator connection ended (" + why + "); reconnecting");
}

void Bridge::try_connect() {
  // The attempt runs on a local link without the lock, since it may take seconds. A shot arriving
  // meanwhile finds link_ unconnected and is dropped at once instead of blocking the library's
  // thread.
  SimulatorLink fresh;
  std::string error;
  if (!fresh.connect(config_.host, config_.port, config_.connect_timeout, wake_fd_, stop_, error)) {
    if (!reported_unreachable_) {
      log_.status("simulator " + config_.host + ":" + std::to_string(config_.port) + " not reachable (" + error +
                  "); trying again with a growing pause of up to " +
                  std::to_string(config_.max_reconnect_pause.count() / 1000) + " s");
      reported_unreachable_ = true;
    }
    next_connect_ = Clock::now() + pause_;
    // With the default settings the pauses run 250, 500, 1000, 2000, 4000 and then 5000 ms.
    pause_ = std::min(pause_ * 2, config_.max_reconnect_pause);
    return;
  }
  pause_ = config_.first_reconnect_pause;
  reported_unreachable_ = false;
  log_.status("connected to the simulator at " + config_.host + ":" + std::to_string(config_.port));
  std::lock_guard<std::mutex> lock(link_mu_);
  link_ = std::move(fresh);
  broken_ = false;
  // Read once, so that what is sent and what is recorded agree even if another thread changes
  // ready_ in between; the next pass of the loop picks up the change.
  const bool ready = ready_;
  if (config_.protocol == Protocol::OpenConnect) {
    if (send_locked(open_connect_heartbeat(device_id_, shot_number_, ready), config_.send_timeout))
      heartbeat_ready_ = ready;
  } else if (send_locked(opengolfsim_status(ready), config_.send_timeout)) {
    sent_status_ = ready ? 1 : 0;
  }
}

void Bridge::send_status_if_changed() {
  if (config_.protocol != Protocol::OpenGolfSim) return;
  std::lock_guard<std::mutex> lock(link_mu_);
  const int ready = ready_ ? 1 : 0;
  // The readiness is recorded only after a successful send, so a failed one is not taken as told.
  if (link_.connected() && ready != sent_status_ && send_locked(opengolfsim_status(ready == 1), config_.send_timeout))
    sent_status_ = ready;
}

// Every heartbeat interval without a send; and at once when the radar has
// become ready since a heartbeat said it was not (at start, after a loss).
void Bridge::send_heartbeat_if_due() {
  if (config_.protocol != Protocol::OpenConnect) return;
  std::lock_guard<std::mutex> lock(link_mu_);
  const bool ready = ready_;
  // Only a change to ready is sent early. If the last heartbeat said not ready and the radar is
  // armed 300 ms later, one goes out at once; a change to not ready waits for the interval.
  if (!link_.connected() || (Clock::now() < last_send_ + config_.heartbeat_interval && (heartbeat_ready_ || !ready)))
    return;
  if (send_locked(open_connect_heartbeat(device_id_, shot_number_, ready), config_.send_timeout))
    heartbeat_ready_ = ready;
}
void Bridge::on_reply(const Reply& reply) {
  if (!reply.valid) {
    // A broken simulator may send nothing else: report the first few per connection.
    if (++reply_problems_ <= kReportedReplyProblems) log_.problem("simulator: " + reply.problem);
    // The tenth bad reply gets its own line and this notice; later ones are only counted.
    if (reply_problems_ == kReportedReplyProblems) log_.problem("simulator: further bad replies are not reported");
    return;
  }
  const tools::JsonValue& v = reply.value;
  log_.received(v);
  {
    std::lock_guard<std::mutex> lock(link_mu_);
    // Any valid reply after the single shot ends the wait in run(), whatever its code.
    if (once_sent_) once_reply_ = true;
  }
  if (config_.protocol == Protocol::OpenConnect) {
    const tools::JsonValue* code = v.find("Code");
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. A missing or unusable code becomes 0, reported below as "without a code".
    const int c = code != nullptr && code->is_number() && std::isfinite(code->number) &&
                          std::fabs(code->number) < 1e6
                      ? static_cast<int>(code->number)
                      : 0;
    const std::string message = text_of(v.find("Message"));
    if (c >= 500 && c < 600) {
      log_.problem("simulator error " + std::to_string(c) + (message.empty() ? "" : ": " + message));
    } else if (c == 201) {
      const tools::JsonValue* player = v.find("Player");
      const std::string handed = text_of(player != nullptr ? player->find("Handed") : nullptr);
      const std::string club = text_of(player != nullptr ? player->find("Club") : nullptr);
      log_.reply_line("player: " + (handed.empty() ? std::string("?") : handed) + ", club " +
                      (club.empty() ? std::string("?") : club));
    } else if (c != 200) {
      log_.reply_line("simulator reply " + (c == 0 ? std::string("without a code") : std::to_string(c)) +
                      (message.empty() ? "" : ": " + message));
    }
    return;
  }
  // OpenGolfSim: the result of a shot, at the top level or in a "result" member.
  if (text_of(v.find("type")) != "result") return;
  const tools::JsonValue* r = v.find("result");
  // Without a "result" object the distances are looked up beside "type".
  if (r == nullptr || !r->is_object()) r = &v;
  std::string text = "result:";
  bool any = false;
  for (const char* key : {"carry", "height", "roll", "total", "lateral"}) {
    const std::string value = text_of(r->find(key));
    if (value.empty()) continue;
    text += std::string(any ? ", " : " ") + key + " " + value;
    any = true;
  }
  log_.reply_line(any ? text : "result (no distances)");
}

void Bridge::read_replies() {
  char buffer[4096];
  // At most 64 KiB per pass: a simulator that floods the bridge cannot hold up its heartbeats.
  for (int pass = 0; pass < 16; ++pass) {
    std::string error;
    // A result of -2 means nothing more to read for now, 0 that the other side closed, and other
    // negative values an error. No lock is needed: only this thread replaces or closes the link.
    const long n = link_.receive(buffer, sizeof buffer, error);
    if (n == -2) return;
    if (n == 0) {
      disconnected("closed by the simulator");
      return;
    }
    if (n < 0) {
      disconnected("receiving: " + error);
      return;
    }
    replies_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), [this](const Reply& r) { on_reply(r); });
  }
}

int Bridge::run() {
  if (!config_.json_log)
    log_.status(std::string(protocol_name(config_.protocol)) + " bridge to " + config_.host + ":" +
                std::to_string(config_.port) + " (Ctrl-C to stop)");
  // Must come before the registrations below, or an early callback would find no bridge and its
  // shot would be lost.
  g_bridge = this;
  SetTriggerCallback(radar_, &on_results);
  SetTrigger2Callback(radar_, &on_results2);
  SetCommsReadErrorCallback(radar_, &on_read_error);
  if (!config_.radar_open) {
    const std::string waiting = "waiting for the radar at " + config_.radar_address +
                                " (trying again with a growing pause of up to " +
                                std::to_string(config_.radar_timing.max_reconnect_pause.count() / 1000) + " s)";
    log_.status(waiting);
    if (log_.json()) log_.problem(waiting);  // said on stderr in both forms
  }
  // The keeper starts after the callbacks are in place, so a shot from a radar it has just armed
  // is not missed.
  keeper_.start(config_.radar_open);

  Clock::time_point once_deadline = Clock::time_point::max();
  while (!stop_) {
    std::string broken;
    bool once_sent = false;
    {
      // The state is copied out under the lock because disconnected() locks the same mutex, which
      // is not recursive.
      std::lock_guard<std::mutex> lock(link_mu_);
      if (broken_) broken = broken_reason_;
      once_sent = once_sent_;
    }
    if (!broken.empty()) disconnected(broken);
    if (!link_.connected() && Clock::now() >= next_connect_) try_connect();
    send_status_if_changed();
    send_heartbeat_if_due();
    if (once_sent) {
      // Fixed on the first pass that sees the shot sent; setting it on each pass would push the
      // end away for ever.
      if (once_deadline == Clock::time_point::max()) once_deadline = Clock::now() + config_.once_reply_wait;
      if (once_reply_ || !link_.connected() || Clock::now() >= once_deadline) break;
    }

    // The earliest of the deadlines that apply: the next connection attempt while unconnected, the
    // next heartbeat while connected, and the end of the wait for a reply.
    Clock::time_point until = link_.connected() ? Clock::time_point::max() : next_connect_;
    if (link_.connected() && config_.protocol == Protocol::OpenConnect) {
      std::lock_guard<std::mutex> lock(link_mu_);
      until = std::min(until, last_send_ + config_.heartbeat_interval);
    }
    until = std::min(until, once_deadline);
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {link_.fd(), POLLIN, 0}};
    // The simulator's descriptor is polled only while connected; otherwise the wake-up alone can
    // end the wait early.
    const int count = link_.connected() ? 2 : 1;
    const auto now = Clock::now();
    const int ready = ::poll(fds, count, until == Clock::time_point::max() ? 60000 : poll_timeout(now, until));
    // A timeout or an interrupted poll leads back to the top, where the timed work is done.
    if (ready <= 0) continue;
    if ((fds[0].revents & POLLIN) != 0) drain_wake();
    // A hang-up or error is handled by reading as well: receive() reports it and the connection is
    // then ended in one place.
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_replies();
  }

  keeper_.stop();
  // Unhooking waits for a callback that is running, so none uses the link after this.
  SetCommsReadErrorCallback(radar_, nullptr);
  SetTrigger2Callback(radar_, nullptr);
  SetTriggerCallback(radar_, nullptr);
  g_bridge = nullptr;
  std::lock_guard<std::mutex> lock(link_mu_);
  link_.close();
  return config_.once && !once_sent_ ? 1 : 0;
}

}  // namespace quellon_tool::bridge
