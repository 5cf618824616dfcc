// How an export runs a core operation: the handle is looked up in the table
// and held for the call, RetErr is written only when the operation changed
// it (a null RetErr never), and nothing escapes across the boundary.
//
//   SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Disarm(TQuellonHandle Handle, int32_t* RetErr) {
//     return sd::quellon::BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
//       return Core.Disarm(Err);
//     });
//   }
//
// Invalid or disposed handle: errPortNotOpened and false. A required pointer
// that is null: check it first with NullArgument(RetErr) (errZero, false).
#pragma once

#include <cstdint>

#include "core/sport_sensor_core.h"
#include "quellon.h"
#include "quellon/handle_table.h"

namespace sd::quellon {

inline void SetRetErr(std::int32_t* RetErr, std::int32_t Code) noexcept {
  if (RetErr != nullptr) *RetErr = Code;
}

inline SdBool NullArgument(std::int32_t* RetErr) noexcept {
  SetRetErr(RetErr, errZero);
  return 0;
}

// Op(TSportSensorCore&, std::int32_t& Err) -> bool.
template <typename Op>
SdBool BoolCall(TQuellonHandle Handle, std::int32_t* RetErr, Op&& Operation) noexcept {
  try {
    TCoreRef Ref = AcquireCore(Handle);
    if (!Ref) {
      SetRetErr(RetErr, errPortNotOpened);
      return 0;
    }
    const std::int32_t Before = RetErr != nullptr ? *RetErr : errZero;
    std::int32_t Err = Before;
    const bool Ok = Operation(Ref.Core(), Err);
    if (Err != Before) SetRetErr(RetErr, Err);
    return Ok ? 1 : 0;
  } catch (...) {
    SetRetErr(RetErr, errZero);
    return 0;
  }
}

// Op(TSportSensorCore&) -> Result; Invalid for a dead handle or a failure inside.
template <typename Result, typename Op>
Result ValueCall(TQuellonHandle Handle, Result Invalid, Op&& Operation) noexcept {
  try {
    TCoreRef Ref = AcquireCore(Handle);
    if (!Ref) return Invalid;
    return Operation(Ref.Core());
  } catch (...) {
    return Invalid;
  }
}

// Op(TSportSensorCore&) -> void.
template <typename Op>
void VoidCall(TQuellonHandle Handle, Op&& Operation) noexcept {
  try {
    TCoreRef Ref = AcquireCore(Handle);
    if (Ref) Operation(Ref.Core());
  } catch (...) {
  }
}

}  // namespace sd::quellon
