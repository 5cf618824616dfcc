/*
 * Gives a test typed pointers to the control functions of a substitute library. The constructor
 * opens the library, looks up each function by name and, once all are found, resets the library's
 * state; the pointers are for use only when ok() is true.
 */
#include "transport/usb/test/substitute.h"

#include <vector>

namespace sd::testing {

namespace {
template <typename Proc>
bool bind(const platform::DynamicLibrary& library, const char* name, Proc& proc) {
  proc = reinterpret_cast<Proc>(library.symbol(name));
  return proc != nullptr;
}
}  // namespace

Substitute::Substitute(const std::string& file_name) {
  if (!library_.open(file_name)) return;
  // The chain stops at the first name not found, so the pointers after it stay null and ok_ stays
  // false.
  ok_ = bind(library_, "SubstituteReset", Reset) && bind(library_, "SubstituteAddDevice", AddDevice) &&
        bind(library_, "SubstituteScriptStatus", ScriptStatus) &&
        bind(library_, "SubstituteScriptQueueStatus", ScriptQueueStatus) &&
        bind(library_, "SubstituteScriptOpenHandle", ScriptOpenHandle) &&
        bind(library_, "SubstituteScriptShortWrite", ScriptShortWrite) &&
        bind(library_, "SubstituteSetReportedDeviceCount", SetReportedDeviceCount) &&
        bind(library_, "SubstituteCallCount", CallCount) &&
        bind(library_, "SubstituteWaitForCalls", WaitForCalls) && bind(library_, "SubstituteGeneration", Generation) &&
        bind(library_, "SubstituteCallLog", call_log_);
  if (ok_) Reset();
}

std::string Substitute::CallLog() const {
  // The first call only measures: a log of 10 characters gives a buffer of 11 bytes, with room for
  // the terminator.
  std::vector<char> text(static_cast<std::size_t>(call_log_(nullptr, 0)) + 1);
  call_log_(text.data(), static_cast<std::int32_t>(text.size()));
  return text.data();
}

}  // namespace sd::testing
