// Exports: boot manager commands and the firmware downloads.
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

// Forwards boot manager commands and firmware downloads from a plain C interface to a
// TSportSensorCore. Each function gives its handle and RetErr to BoolCall along with a lambda, and
// BoolCall supplies the core and the error variable that the lambda passes on. Nothing is kept
// here between calls, so the order of commands is up to the caller and the core.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetTillBootMan(TQuellonHandle Handle, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.ResetTillBootMan(Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetDeviceTillBootMan(TQuellonHandle Handle, int32_t DeviceID,
                                                                  int32_t* RetErr) {
  // The lambda holds DeviceID by reference, so it may only run before this function returns;
  // storing it or queueing it for later would read a dead parameter.
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.ResetDeviceTillBootMan(DeviceID, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL BootManForceHold(TQuellonHandle Handle, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.BootManForceHold(Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL BootManForceLoad(TQuellonHandle Handle, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.BootManForceLoad(Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DeviceBootManForceHold(TQuellonHandle Handle, int32_t DeviceID,
                                                                  int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.DeviceBootManForceHold(DeviceID, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DeviceBootManForceLoad(TQuellonHandle Handle, int32_t DeviceID,
                                                                  int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.DeviceBootManForceLoad(DeviceID, Err);
  });
}

// Data, Size and Info reach the core as given: this layer neither reads the bytes nor tests for
// null or for a size of zero or less.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL WriteFirmware(TQuellonHandle Handle, const uint8_t* Data, int32_t Size,
                                                         const char* Info, int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.WriteFirmware(Data, Size, Info, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL WriteAVRFirmware(TQuellonHandle Handle, const uint8_t* Data, int32_t Size,
                                                            const char* Info, int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // The arguments match those of WriteFirmware in type and order, so the compiler would not
    // notice if the two core calls were swapped; the method name alone decides which download
    // runs.
    return Core.WriteAVRFirmware(Data, Size, Info, Err);
  });
}

}  // extern "C"
