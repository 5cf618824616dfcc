// Environment analysis and self test: the host gets a pointer to the
// instance's text, which only a successful run changes.
#include <cstring>

#include "core/command.h"

namespace sd {
namespace {

// Runs one text-reporting check. TextPtr is written unless the engine was busy.
bool RunCheck(TSportSensorCore& Core, std::uint8_t MsgType, std::int32_t State, const char* OkText, char*& TextPtr,
              std::int32_t& RetErr) {
  std::int32_t Err = errZero;
  bool Ok = false;
  {
    TCommand Command(Core, Err);
    if (Command.Started()) {
      Command.Request(MsgType, 0);
      Ok = Command.Exchange(State, STD_RESPONSE_TIME_MS);
    } else if (Err == errCommsBusy) {
      RetErr = Err;
      return false;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
  if (Ok) {
    std::strncpy(Core.Str, OkText, sizeof Core.Str - 1);
    Core.Str[sizeof Core.Str - 1] = 0;
  } else {
    RetErr = Err;
  }
  TextPtr = Core.Str;
  return Ok;
}

}  // namespace

bool TSportSensorCore::ExamineEnvironment(char*& TextPtr, std::int32_t& RetErr) {
  return RunCheck(*this, MSG_EXAMINE, WAITING_FOR_EXAMINE, "Radar Environment Analysis OK", TextPtr, RetErr);
}

bool TSportSensorCore::TestSelf(char*& TextPtr, std::int32_t& RetErr) {
  return RunCheck(*this, MSG_SELF_TEST, WAITING_FOR_SELF_TEST, "Radar Self Test OK", TextPtr, RetErr);
}

}  // namespace sd
