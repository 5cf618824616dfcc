// Abort and pause flags: set from any host thread while a long transfer
// runs on another; the transfers clear them when they start (an instance being
// disposed, or whose link was closed meanwhile, stays aborted).
#include "core/sport_sensor_core.h"

namespace sd {

bool TSportSensorCore::SetAbort() {
  AbortFlag.store(true);
  FastTransferChanged.Set();  // a waiting fast transfer looks at once
  EngineReleased.Set();       // and so does a download waiting for the engine
  return true;
}

void TSportSensorCore::ClearAbortAndPause() {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  AbortFlag.store(Retired || LinkClosedInOperation);
  PauseFlag.store(false);
}

bool TSportSensorCore::SetPauseFlag(bool Paused) {
  PauseFlag.store(Paused);
  return true;
}

}  // namespace sd
