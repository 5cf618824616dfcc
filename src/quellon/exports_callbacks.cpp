// Exports: the host's callbacks (null removes; stored under the core's lock).
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

// Generates one export that passes Callback to the named setter of the core. VoidCall runs the
// lambda before it returns, so capturing Callback by reference is enough. The export returns
// nothing, so the host isn't told when an invalid handle kept the callback from being set.
#define QUELLON_CALLBACK_EXPORT(Export, Type, Setter)                              \
  SPORTDEVICE_EXPORT void SPORTDEVICE_CALL Export(TQuellonHandle Handle, Type Callback) { \
    VoidCall(Handle, [&](TSportSensorCore& Core) { Core.Setter(Callback); });         \
  }

extern "C" {

// The expansions sit inside extern "C" so that the exported names carry no C++ mangling.
QUELLON_CALLBACK_EXPORT(SetTriggerCallback, TTriggerCallback, SetOnResultAvailable)
QUELLON_CALLBACK_EXPORT(SetTrigger2Callback, TTrigger2Callback, SetOnResult2Available)
QUELLON_CALLBACK_EXPORT(SetClubPrcCallback, TClubPrcCallback, SetOnClubPrcUpdated)
QUELLON_CALLBACK_EXPORT(SetMessageCallback, TMessageCallback, SetOnMessage)
QUELLON_CALLBACK_EXPORT(SetTextCallback, TTextCallback, SetOnText)
QUELLON_CALLBACK_EXPORT(SetDeviceModuleReplyCallback, TTextCallback, SetOnDeviceModuleReply)
QUELLON_CALLBACK_EXPORT(SetStatusCallback, TStatusCallback, SetOnStatus)
QUELLON_CALLBACK_EXPORT(SetRealtimeProductionTestDataCallback, TRealtimeProductionTestDataCallback,
                        SetOnRealtimeProductionTestDataAvailable)
QUELLON_CALLBACK_EXPORT(SetFMSpinCallback, TFMspinCallback, SetOnFMSpinAvailable)
QUELLON_CALLBACK_EXPORT(SetCommsReadErrorCallback, TCommsErrorCallback, SetOnCommsReadError)
QUELLON_CALLBACK_EXPORT(SetCommsBlockingWriteErrorCallback, TCommsErrorCallback, SetOnCommsBlockingWriteError)

// The two realtime track callbacks exclude each other; both changes happen
// under the lock, so no message sees both or neither half-way.
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetRealtimePrcCallback(TQuellonHandle Handle,
                                                               TRealtimePrcCallback Callback) {
  // CritSec is held across both setters, so code that takes the same lock sees either the old pair
  // or the new one. The mutex is recursive, so a setter may lock it again on this thread without
  // deadlock. Passing null here clears the incremental callback too.
  VoidCall(Handle, [&](TSportSensorCore& Core) {
    std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
    Core.SetOnRealtimePrcUpdated(Callback);
    Core.SetOnIncrementalRealtimePrcUpdated(nullptr);
  });
}

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetIncrementalRealtimePrcCallback(TQuellonHandle Handle,
                                                                          TIncrementalRealtimePrcCallback Callback) {
  // Mirrors the export above: the later of the two calls wins, even when it passes null.
  VoidCall(Handle, [&](TSportSensorCore& Core) {
    std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
    Core.SetOnIncrementalRealtimePrcUpdated(Callback);
    Core.SetOnRealtimePrcUpdated(nullptr);
  });
}

}  // extern "C"
