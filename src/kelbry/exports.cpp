// The C interface of libkelbry.so. Every export takes the control object's
// lock for the whole call and catches everything.
#include <mutex>

#include "kelbry.h"
#include "kelbry/commands.h"
#include "kelbry/control.h"
#include "kelbry/error_texts.h"

namespace {

using sd::kelbry::Control;
using Err = sd::kelbry::RetErr;

// Runs `body` on the control object under its lock; any failure that
// escapes is reported as the default error.
template <class Body>
SdBool run(std::int32_t* RetErr, Body&& body) noexcept {
  // The try also covers creating the control object and taking the lock, because an exception
  // leaving a noexcept function would end the process.
  try {
    Control& control = Control::instance();
    // The mutex is recursive, so a callback may call an export on the same thread without
    // deadlock; calls from other threads wait until this one returns, reply timeouts included.
    std::lock_guard<std::recursive_mutex> lock(control.mutex());
    // Must come before the body: SetComms hands the opened port to this window to watch.
    control.ensure_window();
    // Err wraps the host's pointer, which may be null; a body that returns false has normally
    // written its own code through it.
    return body(control, Err(RetErr)) ? 1 : 0;
  } catch (...) {
    // fail() returns false, so the result here is 0, and errDefault replaces a code the body may
    // have written before it threw.
    return Err(RetErr).fail(sd::kelbry::errDefault) ? 1 : 0;
  }
}

// A command that needs a host record: a null pointer is the default error.
template <class T, class Command>
SdBool run_with(T* record, std::int32_t* RetErr, Command command) noexcept {
  // Tested before the control object is touched, so a null record takes no lock, creates no window
  // and sends nothing to the device.
  if (record == nullptr) return Err(RetErr).fail(sd::kelbry::errDefault) ? 1 : 0;
  // The command works directly on the host's memory through the reference, so the record has to
  // stay valid until the call returns.
  return run(RetErr, [&](Control& c, const Err& err) { return command(c, *record, err); });
}

// For exports that have neither a result nor an error parameter: an exception is dropped and the
// host isn't told.
template <class Body>
void run_void(Body&& body) noexcept {
  try {
    Control& control = Control::instance();
    std::lock_guard<std::recursive_mutex> lock(control.mutex());
    control.ensure_window();
    body(control);
  } catch (...) {
  }
}

}  // namespace

extern "C" {

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL ShowKelbryForm(void) {
  run_void([](Control& c) { c.set_form_visible(true); });
}

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL HideKelbryForm(void) {
  run_void([](Control& c) { c.set_form_visible(false); });
}

// DeviceNo 0 closes the port and succeeds. A number outside 0 to 255, such as 300, fails with
// errPortNotSupported before the current port is closed.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetComms(TCommInfo CommInfo, int32_t* RetErr) {
  return run(RetErr, [&](Control& c, const Err& err) { return c.set_comms(CommInfo, err); });
}

// Reports the stored settings, not whether the port is open; before the first SetComms these are
// port 1 at 115200 baud. A null pointer still returns 1.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetComms(PCommInfo CommInfo, int32_t /*Unused*/) {
  return run(nullptr, [&](Control& c, const Err&) {
    if (CommInfo != nullptr) *CommInfo = c.comms();
    return true;
  });
}

// Replaces the previous callback; null turns delivery off, since the pointer is tested before each
// call. A shot that arrives while the radar isn't armed is stored for GetLastShot but not
// delivered here.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTriggerCallback(TKelbryTriggerCallback Callback, int32_t /*Unused*/) {
  return run(nullptr, [&](Control& c, const Err&) {
    c.set_trigger_callback(Callback);
    return true;
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetMessageCallback(TKelbryMessageCallback Callback, int32_t /*Unused*/) {
  return run(nullptr, [&](Control& c, const Err&) {
    c.set_message_callback(Callback);
    return true;
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTextCallback(TKelbryTextCallback Callback, int32_t /*Unused*/) {
  return run(nullptr, [&](Control& c, const Err&) {
    c.set_text_callback(Callback);
    return true;
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetStatusCallback(TKelbryStatusCallback Callback, int32_t /*Unused*/) {
  return run(nullptr, [&](Control& c, const Err&) {
    c.set_status_callback(Callback);
    return true;
  });
}

// Never takes the lock: it is how another thread stops a running download.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetAbort(void) {
  // Only stores an atomic flag, so it returns at once, with 1 even when no download is running.
  try {
    Control::instance().request_abort();
  } catch (...) {
  }
  return 1;
}

// The text is copied into the one buffer that ExamineEnvironment and TestSelf also use, so the
// next of these calls overwrites it; a host that keeps the text must copy it.
SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL ErrorText(int32_t ErrorNo) {
  const char* text = sd::kelbry::error_text(ErrorNo);
  try {
    Control& c = Control::instance();
    std::lock_guard<std::recursive_mutex> lock(c.mutex());
    return c.set_result_text(text);
  } catch (...) {
    return text;  // a constant text, valid for ever
  }
}

// The pump exports; the Windows DLL leaves them out of its export table
// (the window's messages carry the input there).
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL KelbryProcessMessages(int32_t TimeoutMs) {
  // Callbacks run on this thread inside the call, and the lock is held during the wait too, so a
  // long timeout holds up exports on other threads. A negative timeout counts as 0. Returns the
  // number of messages dispatched, for example 2 for a text and a shot, or 0 when nothing came.
  try {
    Control& c = Control::instance();
    std::lock_guard<std::recursive_mutex> lock(c.mutex());
    return c.process_messages(TimeoutMs);
  } catch (...) {
    return -1;
  }
}

// SetComms closes and reopens the port, so the descriptor has to be fetched again after it.
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL KelbryGetPollFd(void) {
  try {
    Control& c = Control::instance();
    std::lock_guard<std::recursive_mutex> lock(c.mutex());
    return c.poll_fd();
  } catch (...) {
    return -1;
  }
}

// The first argument is ignored. A shot clears the armed flag, so the host arms again for each
// one; it may do so inside the trigger callback, because the flag is cleared before that call.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Arm(int32_t /*AutoArmTime*/, int32_t* RetErr) {
  return run(RetErr, [](Control& c, const Err& err) { return sd::kelbry::arm(c, err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Disarm(int32_t* RetErr) {
  return run(RetErr, [](Control& c, const Err& err) { return sd::kelbry::disarm(c, err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Reprocess(int32_t* RetErr) {
  return run(RetErr, [](Control& c, const Err& err) { return sd::kelbry::reprocess(c, err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetHittingLocation(const T3DPoint* HittingLocation, int32_t* RetErr) {
  return run_with(HittingLocation, RetErr, sd::kelbry::set_hitting_location);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetHittingLocation(P3DPoint HittingLocation, int32_t* RetErr) {
  return run_with(HittingLocation, RetErr, sd::kelbry::get_hitting_location);
}

// The mode comes by value, so there is no pointer to test and run() is enough.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDetectionMode(int32_t Mode, int32_t* RetErr) {
  return run(RetErr, [&](Control& c, const Err& err) { return sd::kelbry::set_detection_mode(c, Mode, err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDetectionMode(int32_t* Mode, int32_t* RetErr) {
  return run_with(Mode, RetErr, sd::kelbry::get_detection_mode);
}

// The record here is the host's own pointer variable. It is set to point at text owned by the
// library, which the host must not free.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ExamineEnvironment(const char** Text, int32_t* RetErr) {
  return run_with(Text, RetErr, sd::kelbry::examine_environment);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL TestSelf(const char** Text, int32_t* RetErr) {
  return run_with(Text, RetErr, sd::kelbry::test_self);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetKelbryInfo(PKelbryInfo KelbryInfo, int32_t* RetErr) {
  return run_with(KelbryInfo, RetErr, sd::kelbry::get_kelbry_info);
}

// Reads the stored record without asking the device, so it works with the port closed and gives
// zeros before the first shot. The error parameter is never written, which is why null is tested
// here and not through run_with.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetLastShot(PFlightResults FlightResults, int32_t* /*RetErr*/) {
  if (FlightResults == nullptr) return 0;
  return run(nullptr, [&](Control& c, const Err&) {
    *FlightResults = c.last_shot();
    return true;
  });
}

// The lock is held for the whole transfer, so other threads can't run locking exports until it
// ends; SetAbort still gets through.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadSamples(PSampleInfo SampleInfo, int32_t* RetErr) {
  return run_with(SampleInfo, RetErr, sd::kelbry::download_samples);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadPrc(PPrcInfo PrcInfo, int32_t* RetErr) {
  return run_with(PrcInfo, RetErr, sd::kelbry::download_prc);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadClub(PClubPrcInfo ClubPrcInfo, int32_t* RetErr) {
  return run_with(ClubPrcInfo, RetErr, sd::kelbry::download_club);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTilt(float Tilt, int32_t* RetErr) {
  return run(RetErr, [&](Control& c, const Err& err) { return sd::kelbry::set_tilt(c, Tilt, err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetTilt(float* Tilt, int32_t* RetErr) {
  return run_with(Tilt, RetErr, sd::kelbry::get_tilt);
}

// T is deduced as a const type here, so the command gets a read-only reference to the host's
// record.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetModelCoef(const TModelCoef* ModelCoef, int32_t* RetErr) {
  return run_with(ModelCoef, RetErr, sd::kelbry::set_model_coef);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetModelCoef(PModelCoef ModelCoef, int32_t* RetErr) {
  return run_with(ModelCoef, RetErr, sd::kelbry::get_model_coef);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetRadarState(PRadarState RadarState, int32_t* RetErr) {
  return run_with(RadarState, RetErr, sd::kelbry::get_radar_state);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetParams(PRadarParams Params, int32_t* RetErr) {
  return run_with(Params, RetErr, sd::kelbry::get_params);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetParams(const TRadarParams* Params, int32_t* RetErr) {
  return run_with(Params, RetErr, sd::kelbry::set_params);
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetRadar(int32_t* RetErr) {
  return run(RetErr, [](Control& c, const Err& err) { return sd::kelbry::reset_radar(c, err); });
}

}  // extern "C"
