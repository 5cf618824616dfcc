/* libkelbry: the legacy single-port interface to the golf radar.
 *
 * One process-wide link: the library keeps one serial port (COM port number,
 * rate and target address set with SetComms), one transmit and one receive
 * message and all state. It shares the message record, the device addresses
 * and message types (sportdevice/radar_protocol.h) and the host records
 * (sportdevice/radar_records.h) with the newer radar library.
 *
 * Error model: every command returns 1 on success and 0 on failure. On
 * failure it writes one of the KELBRY_ERR_ codes below into *RetErr (when
 * RetErr is not null); on success *RetErr is left untouched. ErrorText gives
 * the text of any code, also of unknown ones. Nothing is thrown across the
 * interface.
 *
 * Threads: the library starts no threads. Every callback runs on the host's
 * thread, inside an export: while a command waits for its answer, received
 * bytes are parsed and dispatched within that command; between commands the
 * host lets unsolicited messages (shots, texts) through by calling
 * KelbryProcessMessages, for example when the descriptor from
 * KelbryGetPollFd becomes readable in its own poll loop. Exports are meant
 * to be called from one thread; calls from other threads are serialised (a
 * second thread waits until the first leaves the library), except SetAbort,
 * which never waits and may be called from any thread or from a callback.
 *
 * Callbacks: a callback may call any export. A command started from a
 * callback while another command waits for its answer fails with
 * KELBRY_ERR_BUSY. Pointers passed to callbacks are valid during the call.
 */
#ifndef KELBRY_H
#define KELBRY_H

#include <stdint.h>

#include "sportdevice/callconv.h"
#include "sportdevice/radar_protocol.h"
#include "sportdevice/radar_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codes written to RetErr. */
#define KELBRY_ERR_DEFAULT 0             /* "Default Error" (also: a required pointer was null) */
#define KELBRY_ERR_BUSY 1                /* a command is already waiting for its answer */
#define KELBRY_ERR_TX_FAIL 2             /* the request could not be sent */
#define KELBRY_ERR_NO_ACK 3              /* no answer within the time limit */
#define KELBRY_ERR_MISMATCH 4            /* the device echoed other values than those sent */
#define KELBRY_ERR_PORT_NOT_SUPPORTED 5  /* port number below 0 or above 255 */
#define KELBRY_ERR_PORT_NOT_OPEN 6       /* the port could not be opened, or no port is open */
#define KELBRY_ERR_ABORTED 7             /* SetAbort stopped a sample download */
#define KELBRY_ERR_RX_SIZE 8             /* an answer of the wrong size */

/* Interface version reported in TKelbryInfo.DllVersion. */
#define KELBRY_DLL_VERSION 1.33f

/* Characters of the text buffer passed to the text callback (NUL included). */
#define KELBRY_TEXT_BUFFER_SIZE 80

/* Callback types. One pointer argument each; the record belongs to the
 * library and is valid during the call. */
typedef void(SPORTDEVICE_CALL *TKelbryTriggerCallback)(PFlightResults FlightResults);
typedef void(SPORTDEVICE_CALL *TKelbryMessageCallback)(PRadarMessage RadarMessage);
typedef void(SPORTDEVICE_CALL *TKelbryTextCallback)(char *Text);
typedef void(SPORTDEVICE_CALL *TKelbryStatusCallback)(PStatusInfo StatusInfo);

/* ---- Link, callbacks, errors ------------------------------------------- */

/* Visibility of the control window. There is no window on this platform;
 * the calls only record the state. */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL ShowKelbryForm(void);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL HideKelbryForm(void);

/* Stores port number, rate and target address, then reopens the port.
 * DeviceNo 0 closes the port and succeeds; below 0 or above 255 fails with
 * KELBRY_ERR_PORT_NOT_SUPPORTED (the values stay stored); a port that cannot
 * be opened fails with KELBRY_ERR_PORT_NOT_OPEN. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetComms(TCommInfo CommInfo, int32_t *RetErr);
/* Writes the stored port number, rate and target address; Unused is ignored. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetComms(PCommInfo CommInfo, int32_t Unused);

/* Store a callback (null: none). The trigger and message callbacks are then
 * enabled. Unused is ignored. Always 1. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTriggerCallback(TKelbryTriggerCallback Callback, int32_t Unused);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetMessageCallback(TKelbryMessageCallback Callback, int32_t Unused);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTextCallback(TKelbryTextCallback Callback, int32_t Unused);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetStatusCallback(TKelbryStatusCallback Callback, int32_t Unused);

/* Asks a running sample download to stop (it fails with KELBRY_ERR_ABORTED).
 * Always 1. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetAbort(void);

/* Text of an error code. The text stays valid for the life of the library;
 * its content changes with the next ErrorText, ExamineEnvironment or
 * TestSelf. */
SPORTDEVICE_EXPORT const char *SPORTDEVICE_CALL ErrorText(int32_t ErrorNo);

/* ---- Unsolicited messages ------------------------------------------------ */

/* On Windows the library's control window receives the port's input as
 * window messages: shots and texts arrive while the host's thread runs its
 * message loop (and inside requests, which pump it). Elsewhere the host lets
 * them through with the two functions below. */
#if !defined(_WIN32)

/* Processes received messages on the calling thread: waits at most TimeoutMs
 * (0: not at all) for bytes, then parses and dispatches everything that has
 * arrived, running the callbacks. Returns the number of messages dispatched,
 * or -1 when no port is open, the port failed (the device is gone) or the
 * call is nested too deeply in callbacks. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL KelbryProcessMessages(int32_t TimeoutMs);
/* The descriptor of the open port for the host's own poll loop (readable:
 * call KelbryProcessMessages), or -1 when no port is open. The descriptor
 * belongs to the library; it changes with SetComms. */
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL KelbryGetPollFd(void);
#endif

/* ---- Commands --------------------------------------------------------------
 * Each fails with KELBRY_ERR_BUSY while another command waits, with
 * KELBRY_ERR_PORT_NOT_OPEN without a port, with KELBRY_ERR_TX_FAIL or
 * KELBRY_ERR_NO_ACK when the exchange fails. Most wait 990 ms at most. */

/* Arm: shot results are passed to the trigger callback until the next shot. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Arm(int32_t AutoArmTime, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Disarm(int32_t *RetErr);
/* Reprocesses the stored samples; arms like Arm. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Reprocess(int32_t *RetErr);

/* Hitting location in metres (sent in millimetres; the echo must match). The
 * location is used for ScreenStrikePos of later shots. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetHittingLocation(const T3DPoint *HittingLocation, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetHittingLocation(P3DPoint HittingLocation, int32_t *RetErr);

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDetectionMode(int32_t Mode, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDetectionMode(int32_t *Mode, int32_t *RetErr);

/* On success *Text points to a fixed result text; on a failure after the
 * busy check it points to the previous result text. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ExamineEnvironment(const char **Text, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL TestSelf(const char **Text, int32_t *RetErr);

/* DllVersion is set to KELBRY_DLL_VERSION first, also when the call fails. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetKelbryInfo(PKelbryInfo KelbryInfo, int32_t *RetErr);
/* Copies the last decoded shot; RetErr is never written. Always 1 (0 only
 * for a null FlightResults). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetLastShot(PFlightResults FlightResults, int32_t *RetErr);

/* Block-by-block transfers, reporting progress through the status callback.
 * Four sample channels and 80 track points are kept. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadSamples(PSampleInfo SampleInfo, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadPrc(PPrcInfo PrcInfo, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadClub(PClubPrcInfo ClubPrcInfo, int32_t *RetErr);

/* Tilt in degrees: sent in tenths, read back in hundredths. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTilt(float Tilt, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetTilt(float *Tilt, int32_t *RetErr);

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetModelCoef(const TModelCoef *ModelCoef, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetModelCoef(PModelCoef ModelCoef, int32_t *RetErr);

/* Waits 165 ms at most. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetRadarState(PRadarState RadarState, int32_t *RetErr);

/* The 34 radar parameters; each travels as its low 16 bits. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetParams(PRadarParams Params, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetParams(const TRadarParams *Params, int32_t *RetErr);

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetRadar(int32_t *RetErr);

#ifdef __cplusplus
}
#endif

#endif
