// Exports: opening and closing the connection, baud rates, the target address.
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL OpenComms(TQuellonHandle Handle, const TCommInfo* CommInfo,
                                                     int32_t* RetErr) {
  // Checked before the lambda dereferences the pointer. The handle hasn't been looked up yet, so a
  // null CommInfo with an invalid handle reports errZero, not errPortNotOpened.
  if (CommInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.OpenComms(*CommInfo, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL OpenTCPComms(TQuellonHandle Handle, uint8_t TargetID,
                                                        const char* Address, uint16_t Port, int32_t* RetErr) {
  if (Address == nullptr) return NullArgument(RetErr);
  // The host's *RetErr is also the starting value of Err and is written back only if the core
  // changes it, so a code left from an earlier call can survive this one; the return value tells
  // success from failure.
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.OpenTCPComms(TargetID, Address, Port, Err);
  });
}

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL CloseComms(TQuellonHandle Handle) {
  // An invalid handle makes this a no-op, with no report to the host.
  VoidCall(Handle, [](TSportSensorCore& Core) { Core.CloseComms(); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetCommsBaudRate(TQuellonHandle Handle, int32_t BaudRate,
                                                            int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetCommsBaudRate(BaudRate, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDSPBaudRate(TQuellonHandle Handle, int32_t BaudRate,
                                                          int32_t* RetErr) {
  // Goes to SetRadarBaudRate in the core, a different operation from SetCommsBaudRate above
  // although both exports take the same arguments.
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetRadarBaudRate(BaudRate, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceBaudRate(TQuellonHandle Handle, int32_t BaudRate,
                                                             int32_t DeviceID, int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SetDeviceBaudRate(BaudRate, DeviceID, Err);
  });
}

SPORTDEVICE_EXPORT void SPORTDEVICE_REGISTER_CALL SetTargetID(TQuellonHandle Handle, uint8_t TargetID) {
  // The core's result is dropped because the export returns void, so the host can't learn the
  // outcome from this call.
  VoidCall(Handle, [&](TSportSensorCore& Core) { (void)Core.SetTargetID(TargetID); });
}

}  // extern "C"
