#include "platform/precise_waits.h"

#include <sys/prctl.h>

namespace sd::platform {

void UsePreciseShortWaits() {
  // One nanosecond of slack: a polling wait wakes when it asked to.
  (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace sd::platform
