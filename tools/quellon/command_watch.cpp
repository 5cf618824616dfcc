// watch: arm, print each shot as it arrives, re-arm; Ctrl-C disarms and closes.
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <variant>

#include "commands.h"
#include "shot_output.h"

namespace quellon_tool {

namespace {

using Shot = std::variant<TFlightResults, TFlightResults2>;

// Shots travel from the library's reader thread to the main thread; the
// callbacks only copy (they must not issue requests to their own instance).
struct ShotQueue {
  StopSignals* signals = nullptr;
  std::deque<Shot> shots;  // guarded by signals->mutex()
};
ShotQueue g_queue;

template <typename Record>
void push(const Record* r) {
  if (r == nullptr || g_queue.signals == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_queue.signals->mutex());
    g_queue.shots.emplace_back(*r);
  }
  g_queue.signals->notify();
}

void SPORTDEVICE_CALL on_shot(const TFlightResults* r, int32_t) { push(r); }
void SPORTDEVICE_CALL on_shot2(const TFlightResults2* r, int32_t) { push(r); }

}  // namespace

int run_watch(Session& session, StopSignals& signals, const Options& o) {
  if (!o.words.empty()) return usage_error("watch takes no arguments");
  const TQuellonHandle h = session.handle();
  g_queue.signals = &signals;
  SetTriggerCallback(h, &on_shot);
  SetTrigger2Callback(h, &on_shot2);
  struct Unhook {
    TQuellonHandle h;
    ~Unhook() {
      SetTriggerCallback(h, nullptr);
      SetTrigger2Callback(h, nullptr);
    }
  } unhook{h};

  int32_t err = errZero;
  if (!Arm(h, 0, &err)) return device_error("arming", err);
  if (!o.json) {
    std::printf("armed; waiting for shots (Ctrl-C to stop)\n");
    std::fflush(stdout);
  }
  const auto deadline = o.timeout_s > 0
                            ? std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(static_cast<long long>(o.timeout_s * 1000))
                            : std::chrono::steady_clock::time_point::max();
  int sequence = 0;
  int status = kExitOk;
  while (!signals.stopped()) {
    std::deque<Shot> arrived;
    signals.wait_until(deadline, [] { return !g_queue.shots.empty(); });
    {
      std::lock_guard<std::mutex> lock(signals.mutex());
      arrived.swap(g_queue.shots);
    }
    if (arrived.empty()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        if (o.count > 0) {
          std::fprintf(stderr, "quellon: watch: %d of %d shots before the time limit\n", sequence, o.count);
          status = kExitDevice;
        }
        break;
      }
      continue;
    }
    for (const Shot& shot : arrived) {
      ++sequence;
      const std::string text = std::visit(
          [&](const auto& r) { return o.json ? shot_json(sequence, r) : shot_line(sequence, r); }, shot);
      std::printf("%s\n", text.c_str());
    }
    std::fflush(stdout);
    if (o.count > 0 && sequence >= o.count) break;
    if (!signals.stopped() && !Arm(h, 0, &err)) {
      status = device_error("re-arming", err);
      break;
    }
  }
  if (!Disarm(h, &err) && status == kExitOk) status = device_error("disarming", err);
  {
    std::lock_guard<std::mutex> lock(signals.mutex());
    g_queue.shots.clear();
  }
  return status;
}

}  // namespace quellon_tool
