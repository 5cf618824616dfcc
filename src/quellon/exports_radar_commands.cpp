// Exports: reprocess, hitting location, detection and sport mode, examine and
// self test, device identification, spin table, reset, abort and pause.
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

// Sends commands to the radar and reads back locations, modes, test texts, device data and the
// spin table. Calls with a RetErr go through BoolCall, where the core can set an error number.
// SetAbort and SetPauseFlag have no RetErr, so they use ValueCall and turn the core's bool into 1
// or 0 themselves. Modes and flags are forwarded unchecked, while pointers to results or input
// structures must not be null.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Reprocess(TQuellonHandle Handle, int32_t SimFlags, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.Reprocess(SimFlags, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetHittingLocation(TQuellonHandle Handle, const T3DPoint* Location,
                                                              int32_t* RetErr) {
  // The location is passed to the core as a reference, so a null pointer cannot stand for no
  // location or for the origin.
  if (Location == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SetHittingLocation(*Location, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetHittingLocation(TQuellonHandle Handle, T3DPoint* Location,
                                                              int32_t* RetErr) {
  if (Location == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetHittingLocation(*Location, Err);
  });
}

// Mode is not compared with a list of known modes here, so a new mode needs no change in this
// function.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDetectionMode(TQuellonHandle Handle, int32_t Mode, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetDetectionMode(Mode, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDetectionMode(TQuellonHandle Handle, int32_t* Mode, int32_t* RetErr) {
  // Without a place to store the mode the request would have no result, so it is refused before
  // the core is asked.
  if (Mode == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetDetectionMode(*Mode, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetSportMode(TQuellonHandle Handle, int32_t Mode, int32_t* RetErr) {
  // SetSportMode on the core has no error parameter, which is why the lambda leaves its second
  // argument unnamed. The core's bool is the only sign of failure, and no specific error number
  // comes from this call.
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t&) { return Core.SetSportMode(Mode); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetSportMode(TQuellonHandle Handle, int32_t* Mode, int32_t* RetErr) {
  if (Mode == nullptr) return NullArgument(RetErr);
  // As with SetSportMode, the core gives only a bool; the unnamed parameter is still needed to
  // match the form BoolCall expects.
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t&) { return Core.GetSportMode(*Mode); });
}

// TextPtr points to the caller's own char pointer rather than to a text buffer. It is dereferenced
// on the way to the core, so it must be valid even if the pointer it leads to is still null.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ExamineEnvironment(TQuellonHandle Handle, char** TextPtr,
                                                              int32_t* RetErr) {
  if (TextPtr == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.ExamineEnvironment(*TextPtr, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL TestSelf(TQuellonHandle Handle, char** TextPtr, int32_t* RetErr) {
  // This tests the outer pointer only; a null *TextPtr is allowed through.
  if (TextPtr == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.TestSelf(*TextPtr, Err); });
}

// Fills two structures in one call and needs both. GetKelbryInfo asks for no AVRInfo and no
// device, so it suits callers that want only the first structure.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceKelbryInfo(TQuellonHandle Handle, TKelbryInfo* KelbryInfo,
                                                               TAVRInfo* AVRInfo, int32_t DeviceID, int32_t* RetErr) {
  if (KelbryInfo == nullptr || AVRInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetDeviceKelbryInfo(*KelbryInfo, *AVRInfo, DeviceID, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetFMSpinResult(TQuellonHandle Handle, TFMspinResult* FMspinResult,
                                                           int32_t* RetErr) {
  if (FMspinResult == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetFMSpinResult(*FMspinResult, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetRadar(TQuellonHandle Handle, int32_t* RetErr) {
  // Nothing from this function is used inside the lambda, so its capture list is empty.
  return BoolCall(Handle, RetErr, [](TSportSensorCore& Core, std::int32_t& Err) { return Core.ResetRadar(Err); });
}

// Unlike ResetRadar, which names no device, this passes a DeviceID on for the core to interpret.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetDevice(TQuellonHandle Handle, int32_t DeviceID, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.ResetDevice(DeviceID, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetAbort(TQuellonHandle Handle) {
  // A false from the core becomes 0, the same value that is given to ValueCall as its second
  // argument, so a caller cannot learn from a 0 why the abort was not accepted.
  return ValueCall<SdBool>(Handle, 0, [](TSportSensorCore& Core) -> SdBool { return Core.SetAbort() ? 1 : 0; });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetPauseFlag(TQuellonHandle Handle, SdBool Paused) {
  // Paused is compared with 0 so that any other value counts as true: 1 and 2 both pause, and 0
  // resumes. Passing the integer on directly would leave that rule to an implicit conversion.
  return ValueCall<SdBool>(Handle, 0,
                           [&](TSportSensorCore& Core) -> SdBool { return Core.SetPauseFlag(Paused != 0) ? 1 : 0; });
}

}  // extern "C"
