// Test side of a substitute vendor library: the same loaded copy the
// transport binds (loaded by the same file name), reached through its
// control entry points.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dynamic_library.h"
#include "transport/usb/test/substitute_control.h"

namespace sd::testing {

inline constexpr const char* kGeneration2File = "libSiUSBXp_v2_4_2.so";
inline constexpr const char* kGeneration3File = "libSiUSBXp_v3_1.so";

class Substitute {
 public:
  // Loads `file_name` through the library search path and resets it; ok() tells whether that worked.
  explicit Substitute(const std::string& file_name);

  bool ok() const { return ok_; }
  const std::string& error() const { return library_.error(); }

  SubstituteResetProc Reset = nullptr;
  SubstituteAddDeviceProc AddDevice = nullptr;
  SubstituteScriptStatusProc ScriptStatus = nullptr;
  SubstituteScriptQueueStatusProc ScriptQueueStatus = nullptr;
  SubstituteScriptOpenHandleProc ScriptOpenHandle = nullptr;
  SubstituteScriptShortWriteProc ScriptShortWrite = nullptr;
  SubstituteSetReportedDeviceCountProc SetReportedDeviceCount = nullptr;
  SubstituteCallCountProc CallCount = nullptr;
  SubstituteWaitForCallsProc WaitForCalls = nullptr;
  SubstituteGenerationProc Generation = nullptr;

  std::string CallLog() const;

 private:
  SubstituteCallLogProc call_log_ = nullptr;
  platform::DynamicLibrary library_;
  bool ok_ = false;
};

}  // namespace sd::testing
