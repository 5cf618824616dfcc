// Exports: arm, disarm, radar state, identification, version text, last shot.
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

// Arms and disarms the radar and reads its state, identification, version text and last shot. Arm
// and Disarm only pass on their arguments, while the reading calls first refuse a null result
// pointer. The core writes into structures the caller owns, and nothing is cached here, so each
// read asks the core again.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Arm(TQuellonHandle Handle, int32_t AutoArmTime, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.Arm(AutoArmTime, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Disarm(TQuellonHandle Handle, int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [](TSportSensorCore& Core, std::int32_t& Err) { return Core.Disarm(Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetRadarState(TQuellonHandle Handle, TRadarState* RadarState,
                                                         int32_t* RetErr) {
  // The state is returned in a typed structure here, unlike in GetDeviceState, which takes an
  // untyped pointer and a version byte.
  if (RadarState == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetRadarState(*RadarState, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetKelbryInfo(TQuellonHandle Handle, TKelbryInfo* KelbryInfo,
                                                         int32_t* RetErr) {
  if (KelbryInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetKelbryInfo(*KelbryInfo, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetRadarVersion(TQuellonHandle Handle, char** TextPtr) {
  // With no RetErr in the signature there is nowhere to report a null argument, so NullArgument
  // cannot be used and the caller just sees 0.
  if (TextPtr == nullptr) return 0;
  return ValueCall<SdBool>(Handle, 0,
                           [&](TSportSensorCore& Core) -> SdBool { return Core.GetRadarVersion(*TextPtr) ? 1 : 0; });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetLastShot(TQuellonHandle Handle, TFlightResults* FlightResults,
                                                       int32_t* RetErr) {
  if (FlightResults == nullptr) return NullArgument(RetErr);
  // GetLastShot on the core reports only a bool, so the error parameter stays unnamed and no
  // specific number is set by it. On a 0 result the content of FlightResults should not be relied
  // on.
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t&) {
    return Core.GetLastShot(*FlightResults);
  });
}

}  // extern "C"
