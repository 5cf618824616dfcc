// watch: arm, print each shot as it arrives, re-arm; Ctrl-C (or a closed
// standard output) disarms and closes. A lost link ends it with exit 1, or
// with --reconnect is opened again with a growing pause, re-armed, and the
// watch goes on.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <variant>

#include "ask_again.h"
#include "commands.h"
#include "json_writer.h"
#include "output_watch.h"
#include "shot_output.h"

namespace quellon_tool {

namespace {

using Shot = std::variant<TFlightResults, TFlightResults2>;
using Clock = std::chrono::steady_clock;

// Shots and the link's loss travel from the library's reader thread to the
// main thread; the callbacks only copy (they must not issue requests to
// their own instance).
struct WatchQueue {
  StopSignals* signals = nullptr;
  bool usb = false;
  std::deque<Shot> shots;  // guarded by signals->mutex()
  bool link_lost = false;  // guarded by signals->mutex()
  std::optional<Shot> last;  // the latest result taken, guarded by signals->mutex()
};
WatchQueue g_queue;

// The radar sends a result again until it hears the acknowledgement; when
// that is late (a busy host) or lost, the same shot comes twice. A repeat is
// the very same record, down to the device's Total field; two real shots
// never are.
template <typename Record>
bool is_repeat(const Record& r) {
  const auto* last = g_queue.last ? std::get_if<Record>(&*g_queue.last) : nullptr;
  return last != nullptr && std::memcmp(last, &r, sizeof r) == 0;
}

template <typename Record>
void push(const Record* r) {
  if (r == nullptr || g_queue.signals == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_queue.signals->mutex());
    if (is_repeat(*r)) return;
    g_queue.last = *r;
    g_queue.shots.emplace_back(*r);
  }
  g_queue.signals->notify();
}

void SPORTDEVICE_CALL on_shot(const TFlightResults* r, int32_t) { push(r); }
void SPORTDEVICE_CALL on_shot2(const TFlightResults2* r, int32_t) { push(r); }

// The COM port and TCP links report only their loss; the USB link also
// passing errors, and its loss as "device not found" (255) or "invalid handle" (1).
void SPORTDEVICE_CALL on_read_error(int32_t code, int32_t) {
  if (g_queue.signals == nullptr) return;
  if (g_queue.usb && code != 255 && code != 1) return;
  {
    std::lock_guard<std::mutex> lock(g_queue.signals->mutex());
    g_queue.link_lost = true;
  }
  g_queue.signals->notify();
}

class Watch {
 public:
  Watch(Session& session, StopSignals& signals, const Options& o) : session_(session), signals_(signals), o_(o) {}

  // `connected`: the session's link is open; else (with --reconnect) it is opened first.
  int run(bool connected);

 private:
  // A status record in JSON mode; in text mode `text` goes to stderr.
  void status(const char* type, const std::string& text, double delay_s = -1) {
    if (o_.json) {
      tools::JsonWriter j;
      j.begin_record(kShotSchemaVersion).field("type", type);
      if (delay_s >= 0) j.field("delay_s", delay_s);
      if (!text.empty()) j.field("message", text);
      j.end_object();
      print(j.text());
    } else if (!text.empty()) {
      std::fprintf(stderr, "quellon: %s\n", text.c_str());
    }
  }
  // A line on stdout; a reader that went away stops the watch.
  void print(const std::string& line) {
    if (std::fputs(line.c_str(), stdout) < 0 || std::fputc('\n', stdout) < 0 || std::fflush(stdout) != 0)
      signals_.request_stop();
  }
  bool take_link_lost() {
    std::lock_guard<std::mutex> lock(signals_.mutex());
    const bool lost = g_queue.link_lost;
    g_queue.link_lost = false;
    return lost;
  }
  bool arm(int32_t& err) {
    return ask_again_if_unanswered(err, [&] { return Arm(session_.handle(), 0, &err); });
  }
  // After the link was lost: open it again until it works or the watch stops.
  bool reconnect();

  Session& session_;
  StopSignals& signals_;
  const Options& o_;
  Clock::time_point deadline_ = Clock::time_point::max();
};

bool Watch::reconnect() {
  auto pause = std::chrono::milliseconds(250);
  constexpr auto kLongestPause = std::chrono::milliseconds(4000);
  std::string why;  // of the last attempt
  while (!signals_.stopped()) {
    char text[160];
    std::snprintf(text, sizeof text, "connecting again in %.2f s%s%s", static_cast<double>(pause.count()) / 1000.0,
                  why.empty() ? "" : " (", why.empty() ? "" : (why + ")").c_str());
    status("reconnecting", text, static_cast<double>(pause.count()) / 1000.0);
    const auto until = std::min(Clock::now() + pause, deadline_);
    signals_.wait_until(until, [] { return false; });
    if (signals_.stopped() || Clock::now() >= deadline_) return false;
    why.clear();
    take_link_lost();  // a report of the old link
    if (session_.reconnect(why)) {
      int32_t err = errZero;
      if (arm(err)) {
        status("connected", o_.json ? "" : "connected again");
        status("armed", "");
        return true;
      }
      why = std::string("arming: ") + ErrorText(err);
    }
    pause = std::min(pause * 2, kLongestPause);
  }
  return false;
}

int Watch::run(bool connected) {
  const TQuellonHandle h = session_.handle();
  if (o_.timeout_s > 0) deadline_ = Clock::now() + std::chrono::milliseconds(static_cast<long long>(o_.timeout_s * 1000));
  int32_t err = errZero;
  if (!connected) {
    // --reconnect and no radar yet: wait for it as for a lost link.
    if (!reconnect()) return signals_.stopped() ? kExitOk : kExitDevice;
  } else {
    status("connected", "");
    if (!arm(err)) return device_error("arming", err);
    if (o_.json) {
      status("armed", "");
    } else {
      print("armed; waiting for shots (Ctrl-C to stop)");
    }
  }
  int sequence = 0;
  int status_code = kExitOk;
  bool link_up = true;
  while (!signals_.stopped()) {
    std::deque<Shot> arrived;
    signals_.wait_until(deadline_, [] { return !g_queue.shots.empty() || g_queue.link_lost; });
    {
      std::lock_guard<std::mutex> lock(signals_.mutex());
      arrived.swap(g_queue.shots);
    }
    for (const Shot& shot : arrived) {
      ++sequence;
      print(std::visit([&](const auto& r) { return o_.json ? shot_json(sequence, r) : shot_line(sequence, r); }, shot));
    }
    if (o_.count > 0 && sequence >= o_.count) break;
    // Re-arm after a shot; a re-arm that cannot be sent means the link is gone too.
    bool lost = take_link_lost();
    if (!lost && !arrived.empty() && !signals_.stopped() && !arm(err)) {
      if (err != errTxFail) {
        status_code = device_error("re-arming", err);
        break;
      }
      lost = true;
    }
    if (lost) {
      const char* lost_text = "the link to the radar was lost (cable pulled, radar off, or the peer closed it)";
      status("disconnected", lost_text);
      if (o_.json) std::fprintf(stderr, "quellon: %s\n", lost_text);  // said on stderr in both forms
      if (!o_.reconnect) {
        std::fprintf(stderr, "quellon: watch ends; --reconnect keeps trying to connect again\n");
        link_up = false;
        status_code = kExitDevice;
        break;
      }
      if (!reconnect()) {
        link_up = false;
        break;
      }
      continue;
    }
    if (arrived.empty() && Clock::now() >= deadline_) {
      if (o_.count > 0) {
        std::fprintf(stderr, "quellon: watch: %d of %d shots before the time limit\n", sequence, o_.count);
        status_code = kExitDevice;
      }
      break;
    }
  }
  if (link_up && !ask_again_if_unanswered(err, [&] { return Disarm(h, &err); })) {
    if (err == errTxFail) {
      // The link went as the watch ended: nothing is left to disarm through it.
      std::fprintf(stderr, "quellon: the link to the radar was lost; the radar could not be disarmed\n");
    } else if (status_code == kExitOk && !signals_.stopped()) {
      status_code = device_error("disarming", err);
    }
  }
  return status_code;
}

}  // namespace

int run_watch(Session& session, StopSignals& signals, const Options& o, bool connected) {
  if (!o.words.empty()) return usage_error("watch takes no arguments");
  const TQuellonHandle h = session.handle();
  g_queue.signals = &signals;
  g_queue.usb = o.conn.link == Link::Usb;
  SetTriggerCallback(h, &on_shot);
  SetTrigger2Callback(h, &on_shot2);
  SetCommsReadErrorCallback(h, &on_read_error);
  struct Unhook {
    TQuellonHandle h;
    StopSignals& signals;
    ~Unhook() {
      SetTriggerCallback(h, nullptr);
      SetTrigger2Callback(h, nullptr);
      SetCommsReadErrorCallback(h, nullptr);
      std::lock_guard<std::mutex> lock(signals.mutex());
      g_queue.shots.clear();
      g_queue.link_lost = false;
      g_queue.last.reset();
    }
  } unhook{h, signals};
  OutputWatch output(signals);
  return Watch(session, signals, o).run(connected);
}

}  // namespace quellon_tool
