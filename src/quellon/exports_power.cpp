// Exports: battery and charger, production texts, module texts, hardware type.
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

// Covers the battery and charger, messages to a module, the hardware type and the production
// texts, handing each request to the core behind the handle. Reads need a non-null place for the
// result and are refused through NullArgument without one; numeric settings are forwarded without
// a range test. The two message exports share one core method and differ only in where the timeout
// comes from.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetBatteryStatus(TQuellonHandle Handle, TBatteryStatus* BatteryStatus,
                                                            uint8_t* Version, int32_t* RetErr) {
  // BatteryStatus and Version are filled by the same core call, so a caller cannot leave either
  // out.
  if (BatteryStatus == nullptr || Version == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetBatteryStatus(*BatteryStatus, *Version, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetBatteryCapacity(TQuellonHandle Handle, int32_t* Capacity_mAh,
                                                              int32_t* RetErr) {
  if (Capacity_mAh == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetBatteryCapacity(*Capacity_mAh, Err);
  });
}

// The number is not limited here: zero and negative values go to the core like any other.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetBatteryCapacity(TQuellonHandle Handle, int32_t Capacity_mAh,
                                                              int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SetBatteryCapacity(Capacity_mAh, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetBatteryVoltageOffset(TQuellonHandle Handle, int32_t* VoltageOffset_mV,
                                                                   int32_t* RetErr) {
  if (VoltageOffset_mV == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetBatteryVoltageOffset(*VoltageOffset_mV, Err);
  });
}

// The offset is a signed number, so a negative correction such as -50 can be passed as it is.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetBatteryVoltageOffset(TQuellonHandle Handle, int32_t VoltageOffset_mV,
                                                                   int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SetBatteryVoltageOffset(VoltageOffset_mV, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetBatteryChargeLevel(TQuellonHandle Handle, int32_t Level_mAh,
                                                                 int32_t* RetErr) {
  // The core method has a slightly different name, SetBatteryLevel; search for that one when
  // following the call.
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetBatteryLevel(Level_mAh, Err); });
}

// Mode is a single byte, so a caller's wider number is cut before this function sees it: 256
// arrives as 0 and 257 as 1. Values from 0 to 255 go on unchecked.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetChargerMode(TQuellonHandle Handle, uint8_t Mode, int32_t* RetErr) {
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetChargerMode(Mode, Err); });
}

// Uses the fixed MODULE_RESPONSE_TIME_MS as the timeout. Callers whose message needs another limit
// use SendDeviceModuleMessageWithCustomTimeout.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SendDeviceModuleMessage(TQuellonHandle Handle, const char* MessageString,
                                                                   int32_t* RetErr) {
  if (MessageString == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // Changing this constant affects only callers of this export, since the custom form does not
    // fall back to it.
    return Core.SendDeviceModuleMessage(MessageString, MODULE_RESPONSE_TIME_MS, Err);
  });
}

// Passing MODULE_RESPONSE_TIME_MS here has the same effect as SendDeviceModuleMessage. A timeout
// of zero or below is not replaced by a default at this level.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SendDeviceModuleMessageWithCustomTimeout(TQuellonHandle Handle,
                                                                                    const char* MessageString,
                                                                                    int32_t Timeout_ms,
                                                                                    int32_t* RetErr) {
  if (MessageString == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SendDeviceModuleMessage(MessageString, Timeout_ms, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceHardwareTypeID(TQuellonHandle Handle, int32_t* HardwareTypeID,
                                                                   int32_t DeviceID, int32_t* RetErr) {
  if (HardwareTypeID == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetDeviceHardwareTypeID(*HardwareTypeID, DeviceID, Err);
  });
}

// Text is a buffer owned by the caller, and no length is passed along with it, so the caller must
// provide enough room for the text the core writes.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetProductionInfoString(TQuellonHandle Handle, char* Text, int32_t Index,
                                                                   int32_t* RetErr) {
  // Only the buffer is tested; Index goes to the core whatever its value.
  if (Text == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetProductionInfoString(Text, Index, Err);
  });
}

// Index comes before Text here but after it in GetProductionInfoString, both in the export and in
// the core call.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetProductionInfoString(TQuellonHandle Handle, int32_t Index,
                                                                   const char* Text, int32_t* RetErr) {
  // A null Text is refused and does not mean clearing the entry. An empty string is not null, so
  // it passes this test and reaches the core.
  if (Text == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SetProductionInfoString(Index, Text, Err);
  });
}

}  // extern "C"
