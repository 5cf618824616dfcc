/*
 * Keeps two countdowns for each fault point: FailNext sets them, InjectedFailure uses them up, and
 * an atomic flag mirrors whether failures are left, so that unarmed checks skip the mutex. The
 * connect deadline is a separate atomic that needs no lock.
 */
#include "platform/fault_injection.h"

#include <atomic>
#include <mutex>

namespace sd::platform {

namespace {
struct Armed {
  int pass = 0;  // uses that still succeed before the failures
  int fail = 0;  // uses that fail after those
};

std::atomic<bool> g_any_armed{false};
std::atomic<int> g_connect_deadline_ms{0};
std::mutex g_lock;
Armed g_armed[kFaultCount];  // guarded by g_lock

// Call with g_lock held after changing a fail count: a flag left false would make InjectedFailure
// pass over armed failures.
void update_any_armed() {
  bool any = false;
  for (const Armed& a : g_armed) any = any || a.fail > 0;
  g_any_armed.store(any, std::memory_order_release);
}
}  // namespace

bool InjectedFailure(Fault point) {
  if (!g_any_armed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  Armed& a = g_armed[static_cast<int>(point)];
  if (a.fail <= 0) return false;
  // With pass = 2 and fail = 1, two uses succeed, the third fails and the fourth succeeds again.
  if (a.pass > 0) {
    --a.pass;
    return false;
  }
  --a.fail;
  update_any_armed();
  return true;
}

int ConnectDeadlineOverrideMs() { return g_connect_deadline_ms.load(std::memory_order_acquire); }

namespace fault_testing {

void SetConnectDeadlineMs(int ms) { g_connect_deadline_ms.store(ms > 0 ? ms : 0, std::memory_order_release); }

void FailNext(Fault point, int times, int after) {
  if (times <= 0) return;
  std::lock_guard<std::mutex> lock(g_lock);
  Armed& a = g_armed[static_cast<int>(point)];
  a.pass = after > 0 ? after : 0;
  a.fail = times;
  update_any_armed();
}

void Clear() {
  std::lock_guard<std::mutex> lock(g_lock);
  for (Armed& a : g_armed) a = Armed{};
  update_any_armed();
  g_connect_deadline_ms.store(0, std::memory_order_release);
}

int Remaining(Fault point) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_armed[static_cast<int>(point)].fail;
}

}  // namespace fault_testing

}  // namespace sd::platform
