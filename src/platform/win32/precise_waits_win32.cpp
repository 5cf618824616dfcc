#include "platform/precise_waits.h"

namespace sd::platform {

// Windows has no per-thread timer slack; its waits run on the system's timer
// resolution, which this library leaves as the host set it.
void UsePreciseShortWaits() {}

}  // namespace sd::platform
