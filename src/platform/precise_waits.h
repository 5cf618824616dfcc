// Short timed waits that end on time: the system may otherwise let a sleep
// of 50 µs overrun by about as much again (timer slack), which doubles the
// latency of a reader that polls at that pace.
#pragma once

namespace sd::platform {

// For the calling thread only; harmless where the system has no such setting.
void UsePreciseShortWaits();

}  // namespace sd::platform
