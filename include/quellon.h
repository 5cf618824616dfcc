/* libquellon: host interface to the Doppler radar launch monitor.
 *
 * A host creates an instance (NewInstance), opens a connection (OpenComms for
 * a COM port or USB device, OpenTCPComms for TCP), installs callbacks, arms
 * the radar and receives shot results through the callbacks.
 *
 * Error model. Exports that can fail return an SdBool (1 = success) and end
 * with RetErr, a pointer to a TError code. RetErr is written only on failure
 * (NewInstance clears it first; a few device commands document their own
 * exceptions); a null RetErr is never written. A required pointer argument
 * that is null fails with errZero. A handle that is 0, was never issued or
 * has been disposed makes Boolean exports fail with errPortNotOpened and the
 * other exports do nothing and return 0 or null. Nothing is ever thrown or
 * longjmp'd across this interface.
 *
 * Handles are 32-bit ids from the library's table, never 0, never reused
 * while the library is loaded. Tag is the host's value, passed back unchanged
 * as the last argument of every callback of the instance.
 *
 * Threads. Exports may be called from any host thread; several instances may
 * be used from different threads at once. Within one instance one request is
 * outstanding at a time: a second concurrent request fails with errCommsBusy.
 * One long operation (transfer or firmware download) runs at a time: a second
 * one fails with errCommsBusy. During the streamed sample download and between
 * the blocks of the microcontroller firmware download the instance serves
 * other requests; the other long operations hold it for their whole run.
 * Callbacks run on the reader thread of the instance's open link, one at a
 * time per instance, with the instance's lock held; callback setters called
 * meanwhile from other threads wait until the current callback returns.
 *
 * Calls from inside a callback that runs on the reader thread (every callback
 * except the blocking-write error callback and the progress callback of the
 * block-by-block transfers and the microcontroller download, which run on the
 * host's own calling thread), to the same instance:
 *   - a request fails at once with errNoAck (its answer could only be
 *     dispatched by this very thread); nothing is sent;
 *   - CloseComms is carried out: the link closes as the callback returns and
 *     nothing more that it received is delivered; its threads are joined by
 *     the next call from another thread or by DisposeInstance;
 *   - DisposeInstance: no callback of the instance follows, its link closes
 *     as the callback returns, and the instance is destroyed by a later call
 *     from another thread (at the latest by library unload);
 *   - OpenComms and OpenTCPComms fail with errPortNotOpened and leave the link
 *     as it is; SetCommsBaudRate fails (RetErr is not written); GetNumDevices
 *     and GetDeviceProductString fail without writing their outputs;
 *   - setters, SetTargetID, SetAbort, SetPauseFlag and the getters of stored
 *     results work as from any thread.
 * Inside the blocking-write error callback (on the thread whose send failed)
 * the same holds, except that CloseComms closes the link as soon as the
 * failed send returns.
 * DisposeInstance from the progress callback of an operation on the calling
 * thread (or from the blocking-write error callback) returns; the operation
 * then ends with errAbort and the instance is destroyed as it returns.
 * CloseComms while a long operation runs, from any of its callbacks or from
 * another thread, ends that operation at once: it returns false with errAbort
 * (also the streamed download) and nothing more is sent. From a callback on
 * the operation's calling thread the link closes as the operation returns;
 * OpenComms and OpenTCPComms from there fail with errPortNotOpened and
 * SetCommsBaudRate fails (RetErr not written), the link staying as it is.
 * A request from a callback that a long operation makes on the calling
 * thread fails at once as well, nothing being sent (its answer could not be
 * delivered while the callback holds the instance): errNoAck between the
 * microcontroller download's blocks, errCommsBusy during the operations
 * that hold the instance throughout; a send awaiting no answer
 * (SetDynamicParamInt 255) fails with errTxFail. The operation goes on.
 *
 * Ownership. Records passed to callbacks belong to the instance and are
 * valid only during the call; the host copies what it keeps. Records the host
 * passes in remain the host's and are filled during the call. Texts are
 * NUL-terminated 8-bit texts.
 */
#ifndef QUELLON_H
#define QUELLON_H

#include <stdint.h>

#include "sportdevice/callconv.h"
#include "sportdevice/radar_protocol.h"
#include "sportdevice/radar_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An instance handle; 0 is no instance. */
typedef uint32_t TQuellonHandle;

/* Error codes returned through RetErr. */
typedef enum TError {
  errZero = 0,              /* "Default error." */
  errCommsBusy = 1,         /* a request is already outstanding */
  errTxFail = 2,            /* the request could not be sent */
  errNoAck = 3,             /* no answer within the time limit */
  errParamNotSet = 4,       /* the device's echo differs from what was sent */
  errPortNotSupported = 5,
  errPortNotOpened = 6,     /* no open connection, or an invalid handle */
  errAbort = 7,             /* a long operation was aborted */
  errRxSize = 8,            /* the answer has the wrong size */
  errDParamID = 9,
  errDParamType = 10,
  errLibraryLoadFail = 11,
  errDeviceID = 12,
  errTotal = 13             /* number of codes; text of every unknown code */
} TError;

/* Host callbacks. Record pointers are valid only during the call. */
typedef void(SPORTDEVICE_CALL *TTriggerCallback)(const TFlightResults *FlightResults, int32_t Tag);
typedef void(SPORTDEVICE_CALL *TTrigger2Callback)(const TFlightResults2 *FlightResults2, int32_t Tag);
/* ContentBits: CLUB_PRC_HAS_INFO, CLUB_PRC_HAS_SPEED_PROFILE. */
typedef void(SPORTDEVICE_CALL *TClubPrcCallback)(const TClubPrcInfo *ClubPrcInfo, uint32_t ContentBits,
                                                 int32_t Tag);
typedef void(SPORTDEVICE_CALL *TMessageCallback)(const TRadarMessage *RadarMessage, int32_t Tag);
typedef void(SPORTDEVICE_CALL *TTextCallback)(const char *Text, int32_t Tag);
typedef void(SPORTDEVICE_CALL *TStatusCallback)(const TStatusInfo *StatusInfo, int32_t Tag);
typedef void(SPORTDEVICE_CALL *TRealtimePrcCallback)(const TPrcInfo *PrcInfo, int32_t Tag);
/* NewPoints: points of this block, at PrcPoint[0] onward (0 for the header). */
typedef void(SPORTDEVICE_CALL *TIncrementalRealtimePrcCallback)(const TPrcInfo *PrcInfo, int32_t NewPoints,
                                                                int32_t Tag);
typedef void(SPORTDEVICE_CALL *TRealtimeProductionTestDataCallback)(const TProductionTestData *Data,
                                                                    int32_t Tag);
typedef void(SPORTDEVICE_CALL *TFMspinCallback)(const TFMspinResult *FMspinResult, int32_t Tag);
typedef void(SPORTDEVICE_CALL *TCommsErrorCallback)(int32_t ErrorCode, int32_t Tag);

/* ---- Instances, error texts, enumeration ---------------------------------- */

/* Clears *RetErr, creates an instance; 0 (and errLibraryLoadFail) on failure. */
SPORTDEVICE_EXPORT TQuellonHandle SPORTDEVICE_CALL NewInstance(int32_t Tag, int32_t *RetErr);
/* Closes the instance's link and ends it: no callback of the instance after
 * it returns, and a long operation still running ends at once with errAbort
 * (a request waiting for its answer fails). Waits for calls on other threads
 * that still use the handle; 0 and unknown handles are ignored. From inside a
 * callback see "Calls from inside a callback" above. */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL DisposeInstance(TQuellonHandle Handle);
/* The text of an error code; every code outside 0 to 12 gives "Undefined
 * error.". The text stays valid while the library is loaded. */
SPORTDEVICE_EXPORT const char *SPORTDEVICE_CALL ErrorText(int32_t ErrorNo);
/* StringFlags < 0 enumerates COM ports, otherwise USB devices. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetNumDevices(TQuellonHandle Handle, int32_t *NumDevices,
                                                         int32_t StringFlags);
/* Entry DeviceNo of the last GetNumDevices: 8-bit text for USB devices,
 * NUL-terminated UTF-16 code units for COM ports. Valid until the next
 * GetNumDevices on the instance. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceProductString(TQuellonHandle Handle, char **TextPtr,
                                                                  int32_t DeviceNo);
/* Accepted and ignored. */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL NotifyUSBDevicesChanged(TQuellonHandle Handle);

/* ---- Connection ------------------------------------------------------------- */

/* Closes the open link first. DeviceNo > 0: COM port N; < 0: USB device
 * -DeviceNo - 1; 0: fails. errPortNotOpened when the link cannot open. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL OpenComms(TQuellonHandle Handle, const TCommInfo *CommInfo,
                                                     int32_t *RetErr);
/* Closes the open link first; Address is a dotted IPv4 text (no name lookup).
 * Waits at most 21 s for the peer to answer, then fails with errPortNotOpened. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL OpenTCPComms(TQuellonHandle Handle, uint8_t TargetID,
                                                        const char *Address, uint16_t Port, int32_t *RetErr);
/* A long operation running meanwhile ends at once: false with errAbort. From
 * inside a callback see "Calls from inside a callback" above. */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL CloseComms(TQuellonHandle Handle);
/* The host side's rate (COM and USB links); RetErr is never written. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetCommsBaudRate(TQuellonHandle Handle, int32_t BaudRate,
                                                            int32_t *RetErr);
/* The device's rate (MSG_BAUD to the current target). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDSPBaudRate(TQuellonHandle Handle, int32_t BaudRate,
                                                          int32_t *RetErr);
/* The device's rate, addressed to DeviceID; the current target is unchanged. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceBaudRate(TQuellonHandle Handle, int32_t BaudRate,
                                                             int32_t DeviceID, int32_t *RetErr);
/* The address that requests go to (ID_DSP after NewInstance). On 32-bit
 * Windows this one export takes Handle in EAX and TargetID in EDX (DL) and
 * nothing on the stack; a compiler without that convention calls it from
 * assembly: mov eax, Handle / mov edx, TargetID / call SetTargetID. */
#if defined(SPORTDEVICE_REGISTER_CALL)
SPORTDEVICE_EXPORT void SPORTDEVICE_REGISTER_CALL SetTargetID(TQuellonHandle Handle, uint8_t TargetID);
#endif

/* ---- Callbacks (null removes; callable at any time from any thread) -------- */

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetTriggerCallback(TQuellonHandle Handle, TTriggerCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetTrigger2Callback(TQuellonHandle Handle, TTrigger2Callback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetClubPrcCallback(TQuellonHandle Handle, TClubPrcCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetMessageCallback(TQuellonHandle Handle, TMessageCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetTextCallback(TQuellonHandle Handle, TTextCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetDeviceModuleReplyCallback(TQuellonHandle Handle,
                                                                     TTextCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetStatusCallback(TQuellonHandle Handle, TStatusCallback Callback);
/* The two realtime track callbacks exclude each other: installing one
 * removes the other (whole track per block, or the new points per block). */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetRealtimePrcCallback(TQuellonHandle Handle,
                                                               TRealtimePrcCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetIncrementalRealtimePrcCallback(
    TQuellonHandle Handle, TIncrementalRealtimePrcCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetRealtimeProductionTestDataCallback(
    TQuellonHandle Handle, TRealtimeProductionTestDataCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetFMSpinCallback(TQuellonHandle Handle, TFMspinCallback Callback);
/* Read errors of the open link, on its reader thread.
 * A lost link is reported exactly once: a TCP peer that closed or reset the
 * connection, a COM port that hung up or was unplugged (code 0), a USB device
 * the vendor library reports gone (its status: 255 device not found, 1
 * invalid handle). From then on the link costs nothing (its reader only
 * waits to be closed) and every request on it fails at once with errTxFail
 * (one already waiting for its answer ends then, with errTxFail too);
 * the connection still counts as open until the host calls CloseComms (or
 * opens again). Nothing reconnects by itself. The USB link also reports its
 * passing errors (0 receive overrun, other library statuses); the COM port
 * and TCP links report nothing but their loss. */
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetCommsReadErrorCallback(TQuellonHandle Handle,
                                                                  TCommsErrorCallback Callback);
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL SetCommsBlockingWriteErrorCallback(TQuellonHandle Handle,
                                                                           TCommsErrorCallback Callback);

/* ---- Radar control ---------------------------------------------------------- */

/* Clears the last results, then arms (AutoArmTime is sent in baseball mode only). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Arm(TQuellonHandle Handle, int32_t AutoArmTime, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Disarm(TQuellonHandle Handle, int32_t *RetErr);
/* Armed := the device's state byte. errRxSize when the answer is not 1 byte. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetRadarState(TQuellonHandle Handle, TRadarState *RadarState,
                                                         int32_t *RetErr);
/* Identification of the signal processor; DllVersion is set even on failure. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetKelbryInfo(TQuellonHandle Handle, TKelbryInfo *KelbryInfo,
                                                         int32_t *RetErr);
/* Version text of the last identification (at most 15 characters, "" before
 * the first); valid until the next identification or DisposeInstance. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetRadarVersion(TQuellonHandle Handle, char **TextPtr);
/* The last first-generation shot (zeros after Arm). RetErr is not used. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetLastShot(TQuellonHandle Handle, TFlightResults *FlightResults,
                                                       int32_t *RetErr);
/* Clears the last results, then has the device reprocess its last recording
 * (SIM_BIT_SIM is always set; only the low 8 bits of SimFlags are sent). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL Reprocess(TQuellonHandle Handle, int32_t SimFlags, int32_t *RetErr);
/* Metres, sent in whole millimetres; kept by the library even when the
 * device does not confirm it (errParamNotSet, also for values beyond 16 bits). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetHittingLocation(TQuellonHandle Handle, const T3DPoint *Location,
                                                              int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetHittingLocation(TQuellonHandle Handle, T3DPoint *Location,
                                                              int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDetectionMode(TQuellonHandle Handle, int32_t Mode, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDetectionMode(TQuellonHandle Handle, int32_t *Mode, int32_t *RetErr);
/* The library's sport mode (no message); RetErr is not used. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetSportMode(TQuellonHandle Handle, int32_t Mode, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetSportMode(TQuellonHandle Handle, int32_t *Mode, int32_t *RetErr);
/* *TextPtr receives the instance's result text unless the instance was busy;
 * it changes only on success and stays valid until the next examine or self
 * test or DisposeInstance. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ExamineEnvironment(TQuellonHandle Handle, char **TextPtr, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL TestSelf(TQuellonHandle Handle, char **TextPtr, int32_t *RetErr);
/* Identification of DeviceID: a microcontroller answer fills AVRInfo (KelbryInfo
 * zero), a signal-processor answer KelbryInfo (AVRInfo zero). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceKelbryInfo(TQuellonHandle Handle, TKelbryInfo *KelbryInfo,
                                                               TAVRInfo *AVRInfo, int32_t DeviceID, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetFMSpinResult(TQuellonHandle Handle, TFMspinResult *FMspinResult,
                                                           int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetRadar(TQuellonHandle Handle, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetDevice(TQuellonHandle Handle, int32_t DeviceID, int32_t *RetErr);
/* Callable from any thread while a long transfer runs on another. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetAbort(TQuellonHandle Handle);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetPauseFlag(TQuellonHandle Handle, SdBool Paused);

/* ---- Firmware through the boot managers ------------------------------------- */

/* Reset into the boot manager: answered by its sign-on (5000 ms). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetTillBootMan(TQuellonHandle Handle, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL ResetDeviceTillBootMan(TQuellonHandle Handle, int32_t DeviceID,
                                                                  int32_t *RetErr);
/* The boot manager stays in charge / loads and starts the application. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL BootManForceHold(TQuellonHandle Handle, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL BootManForceLoad(TQuellonHandle Handle, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DeviceBootManForceHold(TQuellonHandle Handle, int32_t DeviceID,
                                                                  int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DeviceBootManForceLoad(TQuellonHandle Handle, int32_t DeviceID,
                                                                  int32_t *RetErr);
/* Image of 1..393216 bytes (0: true, nothing sent; other sizes: false with
 * errZero). Info: NUL-terminated, at most 252 characters are passed on.
 * *RetErr := errZero first. Long operations on the calling thread; SetAbort
 * stops them with errAbort. The signal processor's progress reports arrive on
 * the link's reader thread (the closing one on this thread); it ends with a
 * reset of the unit. The microcontroller's image always goes to ID_AVR, with
 * progress on this thread; SetPauseFlag holds it between blocks; false with
 * errZero when the boot manager still finds no application afterwards. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL WriteFirmware(TQuellonHandle Handle, const uint8_t *Data, int32_t Size,
                                                         const char *Info, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL WriteAVRFirmware(TQuellonHandle Handle, const uint8_t *Data, int32_t Size,
                                                            const char *Info, int32_t *RetErr);

/* ---- Parameters and calibration --------------------------------------------- */

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetParams(TQuellonHandle Handle, TRadarParams *Params, int32_t *RetErr);
/* Note the order: DeviceID before Params. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceParams(TQuellonHandle Handle, int32_t DeviceID,
                                                           TRadarParams *Params, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetParams(TQuellonHandle Handle, const TRadarParams *Params,
                                                     int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceParams(TQuellonHandle Handle, int32_t DeviceID,
                                                           const TRadarParams *Params, int32_t *RetErr);
/* On success *RetErr := dpTYPE_INTEGER or dpTYPE_FLOAT, the parameter's type. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDynamicParam(TQuellonHandle Handle, int32_t ParamID, int32_t *IntValue,
                                                           float *FloatValue, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceDynamicParam(TQuellonHandle Handle, int32_t DeviceID,
                                                                 int32_t ParamID, int32_t *IntValue, float *FloatValue,
                                                                 int32_t *RetErr);
/* ParamID 255 is sent without waiting for an acknowledgement. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDynamicParamInt(TQuellonHandle Handle, int32_t ParamID,
                                                              int32_t IntValue, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceDynamicParamInt(TQuellonHandle Handle, int32_t DeviceID,
                                                                    int32_t ParamID, int32_t IntValue,
                                                                    int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDynamicParamFloat(TQuellonHandle Handle, int32_t ParamID,
                                                                float FloatValue, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetDeviceDynamicParamFloat(TQuellonHandle Handle, int32_t DeviceID,
                                                                      int32_t ParamID, float FloatValue,
                                                                      int32_t *RetErr);
/* Degrees; sent in tenths, read in hundredths. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetTilt(TQuellonHandle Handle, float Tilt, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetTilt(TQuellonHandle Handle, float *Tilt, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetTiltCalibration(TQuellonHandle Handle, TTiltCalibration *TiltCalibration,
                                                              int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceTiltCalibration(TQuellonHandle Handle,
                                                                    TTiltCalibration *TiltCalibration,
                                                                    int32_t DeviceID, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetModelCoef(TQuellonHandle Handle, const TModelCoef *ModelCoef,
                                                        int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetModelCoef(TQuellonHandle Handle, TModelCoef *ModelCoef,
                                                        int32_t *RetErr);
/* RadarState is a TAVRState (DeviceID ID_AVR) or a TDSPState (ID_DSP); other
 * addresses fail with errDeviceID. *Version: in the version wanted, out the
 * version delivered. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceState(TQuellonHandle Handle, void *RadarState, uint8_t *Version,
                                                          int32_t DeviceID, int32_t *RetErr);
/* Always asks the signal processor; a refusal gives Flags IF_FLAGS_MSG_NACKED and true. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetIFInfo(TQuellonHandle Handle, TIFInfo *IFInfo, int32_t *RetErr);

/* ---- Power, production data and device modules (always the microcontroller) -- */

/* *Version: in the version wanted, out the version delivered (0 or 1). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetBatteryStatus(TQuellonHandle Handle, TBatteryStatus *BatteryStatus,
                                                            uint8_t *Version, int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetBatteryCapacity(TQuellonHandle Handle, int32_t *Capacity_mAh,
                                                              int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetBatteryCapacity(TQuellonHandle Handle, int32_t Capacity_mAh,
                                                              int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetBatteryVoltageOffset(TQuellonHandle Handle, int32_t *VoltageOffset_mV,
                                                                   int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetBatteryVoltageOffset(TQuellonHandle Handle, int32_t VoltageOffset_mV,
                                                                   int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetBatteryChargeLevel(TQuellonHandle Handle, int32_t Level_mAh,
                                                                 int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetChargerMode(TQuellonHandle Handle, uint8_t Mode, int32_t *RetErr);
/* At most 255 characters are sent; waits MODULE_RESPONSE_TIME_MS for the
 * acknowledgement. The module's answers arrive through the device-module
 * reply callback. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SendDeviceModuleMessage(TQuellonHandle Handle, const char *MessageString,
                                                                   int32_t *RetErr);
/* A negative Timeout_ms counts as 0. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SendDeviceModuleMessageWithCustomTimeout(TQuellonHandle Handle,
                                                                                    const char *MessageString,
                                                                                    int32_t Timeout_ms,
                                                                                    int32_t *RetErr);
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetDeviceHardwareTypeID(TQuellonHandle Handle, int32_t *HardwareTypeID,
                                                                   int32_t DeviceID, int32_t *RetErr);
/* Text has room for MAX_PRODUCTION_INFO_STRING_LENGTH (32) bytes; it receives
 * at most 31 characters and an end mark. *RetErr := errZero first. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL GetProductionInfoString(TQuellonHandle Handle, char *Text, int32_t Index,
                                                                   int32_t *RetErr);
/* Stores at most the first 31 characters of Text. *RetErr := errZero first. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL SetProductionInfoString(TQuellonHandle Handle, int32_t Index,
                                                                   const char *Text, int32_t *RetErr);

/* ---- Sample and track transfers ------------------------------------------- */

/* Long operations on the calling thread; progress through the status callback
 * (on this thread, except the streamed download: on the link's reader thread).
 * SetAbort from another thread stops them with errAbort; CloseComms (also
 * from the progress callback) ends them at once with false and errAbort. */
/* Block by block, 60 samples per request. Aborted: false, errAbort. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadSamples(TQuellonHandle Handle, TSampleInfo *SampleInfo,
                                                           int32_t *RetErr);
/* Streamed; *SampleInfo is zeroed first. Aborted: true with errAbort; link
 * closed meanwhile: false with errAbort. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadSamplesFast(TQuellonHandle Handle, TSampleInfo *SampleInfo,
                                                               int32_t *RetErr);
/* NumChannels 0..6, NumSamples 0..131072 and Samples set, else false with errZero.
 * Samples are sent as their low 16 bits. */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL UploadSamples(TQuellonHandle Handle,
                                                         const TSampleStoreInfo *SampleStoreInfo, int32_t *RetErr);
/* The processed track of the last shot (at most 320 points). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadPrc(TQuellonHandle Handle, TPrcInfo *PrcInfo, int32_t *RetErr);
/* The club summary and club track of the last shot (at most 80 points). */
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadClub(TQuellonHandle Handle, TClubPrcInfo *ClubInfo,
                                                        int32_t *RetErr);

#ifdef __cplusplus
}
#endif

#endif
