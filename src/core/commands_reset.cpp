// Resetting a unit (the signal processor by default, or an addressed one).
#include "core/command.h"

namespace sd {
namespace {

bool Reset(TSportSensorCore& Core, int Destination, std::int32_t& RetErr) {
  const std::uint8_t DoReset = iapDO_RESET;
  return SimpleCommand(Core, RetErr, MSG_IAP_RESET, &DoReset, 1, WAITING_FOR_RADAR_RESET, STD_RESPONSE_TIME_MS,
                       nullptr, Destination);
}

}  // namespace

bool TSportSensorCore::ResetRadar(std::int32_t& RetErr) { return Reset(*this, -1, RetErr); }

// The request is addressed to DeviceID; TargetID never changes, so the
// dispatcher never sees a borrowed target.
bool TSportSensorCore::ResetDevice(std::int32_t DeviceID, std::int32_t& RetErr) {
  return Reset(*this, static_cast<std::uint8_t>(DeviceID), RetErr);
}

}  // namespace sd
