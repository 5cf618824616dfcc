#include "platform/fault_injection.h"

#include <atomic>

namespace sd::platform {

namespace {
std::atomic<int> armed[kFaultCount];

std::atomic<int>& slot(Fault point) { return armed[static_cast<int>(point)]; }
}  // namespace

bool InjectedFailure(Fault point) {
  std::atomic<int>& left = slot(point);
  int n = left.load(std::memory_order_relaxed);
  while (n > 0) {
    if (left.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

namespace fault_testing {

void FailNext(Fault point, int times) {
  if (times > 0) slot(point).fetch_add(times, std::memory_order_acq_rel);
}

void Clear() {
  for (std::atomic<int>& a : armed) a.store(0, std::memory_order_release);
}

int Remaining(Fault point) { return slot(point).load(std::memory_order_acquire); }

}  // namespace fault_testing

}  // namespace sd::platform
