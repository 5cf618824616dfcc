// Exports: parameter block, dynamic parameters, tilt and its calibration,
// model coefficients, device state, interface board. The device forms of the
// parameter block take DeviceID before Params.
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

// Reads and writes the settings of a core through its handle: the parameter block, single dynamic
// parameters, tilt, model coefficients, device state and interface data. Pointers for values are
// tested first, and a null one ends the call through NullArgument before the core is involved. The
// rest goes to BoolCall, whose lambda turns the pointers into references for the core. Setters
// that take plain numbers have nothing to test and forward them unchanged. No setting is stored in
// this layer.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetParams(TQuellonHandle Handle, TRadarParams* Params, int32_t* RetErr) {
  // The test has to come before BoolCall, because the lambda dereferences Params to form a
  // reference, and doing that with null is undefined behaviour.
  if (Params == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetParams(*Params, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceParams(TQuellonHandle Handle, int32_t DeviceID,
                                                           TRadarParams* Params, int32_t* RetErr) {
  if (Params == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // The core takes the block first and the device second, the reverse of the exported order, so
    // the arguments change places here.
    return Core.GetDeviceParams(*Params, DeviceID, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetParams(TQuellonHandle Handle, const TRadarParams* Params,
                                                     int32_t* RetErr) {
  // Params is only input, but it still may not be null: the core takes the block itself and there
  // is no meaning such as defaults attached to a null pointer here.
  if (Params == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetParams(*Params, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceParams(TQuellonHandle Handle, int32_t DeviceID,
                                                           const TRadarParams* Params, int32_t* RetErr) {
  if (Params == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // The block comes before DeviceID for the core, as in GetDeviceParams.
    return Core.SetDeviceParams(*Params, DeviceID, Err);
  });
}

// The caller must supply room for both an integer and a float, since the core is given both and
// this layer does not know which of them ParamID uses.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDynamicParam(TQuellonHandle Handle, int32_t ParamID, int32_t* IntValue,
                                                           float* FloatValue, int32_t* RetErr) {
  // One missing pointer is enough to refuse the call. With a valid IntValue and a null FloatValue,
  // the core is not reached and *IntValue keeps its old content.
  if (IntValue == nullptr || FloatValue == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetDynamicParam(ParamID, *IntValue, *FloatValue, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceDynamicParam(TQuellonHandle Handle, int32_t DeviceID,
                                                                 int32_t ParamID, int32_t* IntValue, float* FloatValue,
                                                                 int32_t* RetErr) {
  if (IntValue == nullptr || FloatValue == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // DeviceID and ParamID are both int32_t, so exchanging them would still compile and ask the
    // wrong device for the wrong parameter. Keep the device first, as in the exported signature.
    return Core.GetDeviceDynamicParam(DeviceID, ParamID, *IntValue, *FloatValue, Err);
  });
}

// The integer and float setters are separate core calls, and this layer does not check that
// ParamID suits the one chosen.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDynamicParamInt(TQuellonHandle Handle, int32_t ParamID,
                                                              int32_t IntValue, int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SetDynamicParamInt(ParamID, IntValue, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceDynamicParamInt(TQuellonHandle Handle, int32_t DeviceID,
                                                                    int32_t ParamID, int32_t IntValue,
                                                                    int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // All three numbers have the same type, so only their order gives them meaning: device 2,
    // parameter 5, value 7 must arrive as (2, 5, 7).
    return Core.SetDeviceDynamicParamInt(DeviceID, ParamID, IntValue, Err);
  });
}

// FloatValue is passed on without rounding or a range test, so even NaN or infinity would reach
// the core.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDynamicParamFloat(TQuellonHandle Handle, int32_t ParamID,
                                                                float FloatValue, int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.SetDynamicParamFloat(ParamID, FloatValue, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceDynamicParamFloat(TQuellonHandle Handle, int32_t DeviceID,
                                                                      int32_t ParamID, float FloatValue,
                                                                      int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // A swapped DeviceID and ParamID would compile here too; FloatValue alone has a type of its
    // own, though an integer would convert to it silently.
    return Core.SetDeviceDynamicParamFloat(DeviceID, ParamID, FloatValue, Err);
  });
}

// Tilt is passed by value, so there is no pointer to test, and its range is not checked at this
// level.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTilt(TQuellonHandle Handle, float Tilt, int32_t* RetErr) {
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetTilt(Tilt, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetTilt(TQuellonHandle Handle, float* Tilt, int32_t* RetErr) {
  if (Tilt == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetTilt(*Tilt, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetTiltCalibration(TQuellonHandle Handle, TTiltCalibration* TiltCalibration,
                                                              int32_t* RetErr) {
  if (TiltCalibration == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetTiltCalibration(*TiltCalibration, Err);
  });
}

// DeviceID follows the structure here, unlike in GetDeviceParams and SetDeviceParams, where it
// comes first. The order is part of the C interface, so existing callers depend on it.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceTiltCalibration(TQuellonHandle Handle,
                                                                    TTiltCalibration* TiltCalibration,
                                                                    int32_t DeviceID, int32_t* RetErr) {
  if (TiltCalibration == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.GetDeviceTiltCalibration(*TiltCalibration, DeviceID, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetModelCoef(TQuellonHandle Handle, const TModelCoef* ModelCoef,
                                                        int32_t* RetErr) {
  // ModelCoef is read through a reference made in the lambda, so a null pointer has to be turned
  // away before that.
  if (ModelCoef == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.SetModelCoef(*ModelCoef, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetModelCoef(TQuellonHandle Handle, TModelCoef* ModelCoef,
                                                        int32_t* RetErr) {
  if (ModelCoef == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetModelCoef(*ModelCoef, Err); });
}

// RadarState is an untyped pointer, so the compiler cannot check what the caller passes. The
// buffer has to be large enough for whatever the core writes to it.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceState(TQuellonHandle Handle, void* RadarState, uint8_t* Version,
                                                          int32_t DeviceID, int32_t* RetErr) {
  // Both outputs are required, even by a caller that wants only one of them.
  if (RadarState == nullptr || Version == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    // RadarState goes on as a bare pointer, while Version is dereferenced here; that is why the
    // two look different in the same call.
    return Core.GetDeviceState(RadarState, *Version, DeviceID, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetIFInfo(TQuellonHandle Handle, TIFInfo* IFInfo, int32_t* RetErr) {
  if (IFInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.GetIFInfo(*IFInfo, Err); });
}

}  // extern "C"
