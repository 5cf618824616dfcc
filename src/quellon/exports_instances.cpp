// Exports: instances, error texts, enumeration.
#include <memory>
#include <new>

#include "quellon.h"
#include "quellon/error_texts.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

// Creates, disposes and queries the instances behind the C handles. NewInstance puts a core into
// the handle table only once it reports CreatedOK, and the handle then stays valid until
// DisposeInstance takes it out. The table never gives out handle 0, so 0 can stand for failure.
// ErrorText needs no instance.
SPORTDEVICE_EXPORT TQuellonHandle SPORTDEVICE_CALL NewInstance(int32_t Tag, int32_t* RetErr) {
  SetRetErr(RetErr, errZero);
  try {
    auto Core = std::make_unique<TSportSensorCore>(Tag);
    // On this path the core is still owned by the local unique_ptr, so returning destroys it and
    // no handle ever refers to it.
    if (!Core->CreatedOK()) {
      SetRetErr(RetErr, errLibraryLoadFail);
      return 0;
    }
    // Ownership moves to the table here. Handles count up from 1, skipping 0 and those still live
    // after a wrap.
    return RegisterCore(std::move(Core));
  } catch (...) {
    // An exception must not cross the C boundary, so a throwing constructor or a failed allocation
    // is reported like a core that is not CreatedOK.
    SetRetErr(RetErr, errLibraryLoadFail);
    return 0;
  }
}

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL DisposeInstance(TQuellonHandle Handle) {
  try {
    // An unknown or already disposed handle is ignored by DisposeCore. Otherwise it retires the
    // instance, then waits for calls still running on it, except when called from a reader thread
    // or from inside a call on the same instance, where waiting would deadlock.
    if (Handle != 0) DisposeCore(Handle);
  } catch (...) {
  }
}

SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL ErrorText(int32_t ErrorNo) { return ErrorTextOf(ErrorNo); }

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetNumDevices(TQuellonHandle Handle, int32_t* NumDevices,
                                                         int32_t StringFlags) {
  // There is no RetErr to carry a reason, so a null pointer just gives 0. The return value tells
  // success; the count itself travels through NumDevices.
  if (NumDevices == nullptr) return 0;
  return ValueCall<SdBool>(Handle, 0, [&](TSportSensorCore& Core) -> SdBool {
    return Core.GetNumDevices(*NumDevices, StringFlags) ? 1 : 0;
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceProductString(TQuellonHandle Handle, char** TextPtr,
                                                                  int32_t DeviceNo) {
  if (TextPtr == nullptr) return 0;
  return ValueCall<SdBool>(Handle, 0, [&](TSportSensorCore& Core) -> SdBool {
    return Core.GetDeviceProductString(*TextPtr, DeviceNo) ? 1 : 0;
  });
}

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL NotifyUSBDevicesChanged(TQuellonHandle /*Handle*/) {}

}  // extern "C"
