// TSportSensorCore: one connection between the host and one radar unit.
//
// It owns one transport of each link kind (USB, COM port, TCP), uses at most
// one of them (the active transport) for requests, keeps the target address,
// runs the request engine (see core/command.h for how a device command is
// written), dispatches every received message (core/dispatcher.cpp) and keeps
// the decoded results and the host's callbacks.
//
// Threads and locks.
//   - CritSec (recursive) guards everything the dispatcher shares with host
//     threads: the request state, the reply slot, the result records, the
//     callback pointers and the transfer bookkeeping. The dispatcher holds it
//     for the whole handling of one message, host callbacks included.
//   - CommsMutex serialises connection changes (open, close, baud rate,
//     enumeration) with the blocking send of a request, so a transport is
//     never closed under a send. It is never taken while CritSec is held by
//     the same thread, except by calls that the dispatcher refuses (below).
//   - Scalars read on both sides without the lock are atomics (TargetID,
//     SportMode, AbortFlag, PauseFlag).
// Calls made from inside a host callback of this instance on its reader
// thread (a received-message callback, the read-error callback, the progress
// callback of the streamed transfers) never wait for that same thread: a
// request fails at once with errNoAck; CloseComms closes the link that
// delivered the message (its threads stop as the callback returns and are
// joined by the next call from another thread); opening, the baud rate and
// enumeration are refused (errPortNotOpened / false). The same holds inside
// the blocking-write error callback (on the sending thread, which holds
// CommsMutex), except that CloseComms closes the link once the send returns.
//
// Long operations (transfers, firmware downloads) hold a TLongOperation; a
// second one on the instance is refused with errCommsBusy. CloseComms while
// one runs ends it at once with errAbort (false), whatever thread it comes
// from: every wait of the operation is woken and nothing more is sent. From a
// progress callback on the operation's own thread (which holds CritSec, so
// it may not wait for the reader) the link closes as the operation returns. The streamed
// sample download and the microcontroller firmware download hold the
// request engine only for their own requests, so ordinary requests are
// served meanwhile; the others hold it for their whole run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/firmware_download.h"
#include "core/manual_reset_event.h"
#include "core/request_states.h"
#include "quellon.h"
#include "transport/sport_device.h"

namespace sd {

class TCommand;
class TLongOperation;

// One fast-sample range to fetch again.
struct TDynamicArrayBlock {
  std::int32_t StartIndex = 0;
  std::int32_t ElementCount = 0;
};
inline constexpr int MAX_MISSED_BLOCK_COUNT = 128;
inline constexpr std::int32_t FWBytesPerProgBlock = 192;

class TSportSensorCore {
 public:
  explicit TSportSensorCore(std::int32_t Tag);
  ~TSportSensorCore();
  TSportSensorCore(const TSportSensorCore&) = delete;
  TSportSensorCore& operator=(const TSportSensorCore&) = delete;

  // True when the USB and COM-port transports exist.
  bool CreatedOK() const;

  // ---- Connection (host threads) -------------------------------------------
  // Both close the previously active transport first. On failure no
  // transport is active and RetErr := errPortNotOpened.
  bool OpenComms(const TCommInfo& CommInfo, std::int32_t& RetErr);
  bool OpenTCPComms(std::uint8_t TargetID, const char* Address, std::uint16_t Port, std::int32_t& RetErr);
  void CloseComms();
  bool SetCommsBaudRate(std::int32_t BaudRate, std::int32_t& RetErr);  // RetErr never written
  bool SetRadarBaudRate(std::int32_t BaudRate, std::int32_t& RetErr);
  // MSG_BAUD addressed to DeviceID; TargetID is not touched.
  bool SetDeviceBaudRate(std::int32_t BaudRate, std::int32_t DeviceID, std::int32_t& RetErr);
  std::uint8_t SetTargetID(std::uint8_t NewTargetID);  // returns the previous target
  std::uint8_t GetTargetID() const { return TargetID.load(); }
  // Enumeration has its own transport reference: the active transport is
  // neither changed nor closed.
  bool GetNumDevices(std::int32_t& NumDevices, std::int32_t StringFlags);
  bool GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo);

  // ---- Callback setters (any thread; null clears) ---------------------------
  void SetOnResultAvailable(TTriggerCallback Value);
  void SetOnResult2Available(TTrigger2Callback Value);
  void SetOnClubPrcUpdated(TClubPrcCallback Value);
  void SetOnMessage(TMessageCallback Value);
  void SetOnText(TTextCallback Value);
  void SetOnDeviceModuleReply(TTextCallback Value);
  void SetOnStatus(TStatusCallback Value);
  void SetOnRealtimePrcUpdated(TRealtimePrcCallback Value);
  void SetOnIncrementalRealtimePrcUpdated(TIncrementalRealtimePrcCallback Value);
  void SetOnRealtimeProductionTestDataAvailable(TRealtimeProductionTestDataCallback Value);
  void SetOnFMSpinAvailable(TFMspinCallback Value);
  void SetOnCommsReadError(::TCommsErrorCallback Value);
  void SetOnCommsBlockingWriteError(::TCommsErrorCallback Value);

  // ---- Engine ----------------------------------------------------------------
  // Sends RadarMessage on the active transport, blocking; false when none is open.
  bool TxMessageBlocking(const TRadarMessage& RadarMessage);
  // The active transport is open but its link has been lost (takes CommsMutex).
  bool ActiveLinkLost();
  // What a long operation that heard no answer reports: the loss when the
  // link is gone, otherwise errNoAck.
  std::int32_t NoAnswerError();
  // Queues a MSG_ACKED for Received (data MY_ID, type without IS_DATA) to
  // AcknowledgeTo on the transport Via; dropped when Via is null.
  static void TxAcknowledge(TSportDevice* Via, const TRadarMessage& Received, std::uint8_t AcknowledgeTo);
  // Zeroes the realtime track, both shot records and the club data.
  void ClearResults();
  // True while a request or a long operation holds the engine.
  bool Busy();
  // Clears the abort and pause flags as a long operation starts (an instance
  // being disposed stays aborted).
  void ClearAbortAndPause();
  // A streamed transfer that holds the engine (a TCommand) waits in State
  // without a request of its own (the signal-processor firmware download);
  // WAITING_FOR_NONE ends it.
  void SetStreamingState(std::int32_t State);

  // ---- Device commands (each in its own file, see core/command.h) -----------
  bool Arm(std::int32_t AutoArmTime, std::int32_t& RetErr);
  bool Disarm(std::int32_t& RetErr);
  bool GetRadarState(TRadarState& RadarState, std::int32_t& RetErr);
  bool GetKelbryInfo(TKelbryInfo& KelbryInfo, std::int32_t& RetErr);
  bool GetRadarVersion(char*& TextPtr);
  bool GetLastShot(TFlightResults& Results);
  // Radar control (core/commands_*.cpp).
  bool Reprocess(std::int32_t SimFlags, std::int32_t& RetErr);
  bool SetHittingLocation(const T3DPoint& Location, std::int32_t& RetErr);
  bool GetHittingLocation(T3DPoint& Location, std::int32_t& RetErr);
  bool SetDetectionMode(std::int32_t Mode, std::int32_t& RetErr);
  bool GetDetectionMode(std::int32_t& Mode, std::int32_t& RetErr);
  bool SetSportMode(std::int32_t Mode);
  bool GetSportMode(std::int32_t& Mode);
  bool ExamineEnvironment(char*& TextPtr, std::int32_t& RetErr);
  bool TestSelf(char*& TextPtr, std::int32_t& RetErr);
  bool GetDeviceKelbryInfo(TKelbryInfo& KelbryInfo, TAVRInfo& AVRInfo, std::int32_t DeviceID, std::int32_t& RetErr);
  bool GetFMSpinResult(TFMspinResult& FMspinResult, std::int32_t& RetErr);
  bool ResetRadar(std::int32_t& RetErr);
  bool ResetDevice(std::int32_t DeviceID, std::int32_t& RetErr);  // TargetID untouched
  bool SetAbort();
  bool SetPauseFlag(bool Paused);
  // Parameters and calibration. DeviceID < 0 addresses TargetID.
  bool GetParams(TRadarParams& Params, std::int32_t& RetErr);
  bool GetDeviceParams(TRadarParams& Params, std::int32_t DeviceID, std::int32_t& RetErr);
  bool SetParams(const TRadarParams& Params, std::int32_t& RetErr);
  bool SetDeviceParams(const TRadarParams& Params, std::int32_t DeviceID, std::int32_t& RetErr);
  // On success RetErr := dpTYPE_INTEGER or dpTYPE_FLOAT.
  bool GetDynamicParam(std::int32_t ParamID, std::int32_t& IntValue, float& FloatValue, std::int32_t& RetErr);
  bool GetDeviceDynamicParam(std::int32_t DeviceID, std::int32_t ParamID, std::int32_t& IntValue, float& FloatValue,
                             std::int32_t& RetErr);
  bool SetDynamicParamInt(std::int32_t ParamID, std::int32_t IntValue, std::int32_t& RetErr);
  bool SetDeviceDynamicParamInt(std::int32_t DeviceID, std::int32_t ParamID, std::int32_t IntValue,
                                std::int32_t& RetErr);
  bool SetDynamicParamFloat(std::int32_t ParamID, float FloatValue, std::int32_t& RetErr);
  bool SetDeviceDynamicParamFloat(std::int32_t DeviceID, std::int32_t ParamID, float FloatValue,
                                  std::int32_t& RetErr);
  bool SetTilt(float Tilt, std::int32_t& RetErr);
  bool GetTilt(float& Tilt, std::int32_t& RetErr);
  bool GetTiltCalibration(TTiltCalibration& TiltCalibration, std::int32_t& RetErr);
  bool GetDeviceTiltCalibration(TTiltCalibration& TiltCalibration, std::int32_t DeviceID, std::int32_t& RetErr);
  bool SetModelCoef(const TModelCoef& ModelCoef, std::int32_t& RetErr);
  bool GetModelCoef(TModelCoef& ModelCoef, std::int32_t& RetErr);
  // DeviceState is a TAVRState (ID_AVR) or a TDSPState (ID_DSP); Version in and out.
  bool GetDeviceState(void* DeviceState, std::uint8_t& Version, std::int32_t DeviceID, std::int32_t& RetErr);
  bool GetIFInfo(TIFInfo& IFInfo, std::int32_t& RetErr);
  // Power, production texts, module (always to ID_AVR), hardware type.
  bool GetBatteryStatus(TBatteryStatus& BatteryStatus, std::uint8_t& Version, std::int32_t& RetErr);
  bool GetBatteryCapacity(std::int32_t& Capacity_mAh, std::int32_t& RetErr);
  bool SetBatteryCapacity(std::int32_t Capacity_mAh, std::int32_t& RetErr);
  bool GetBatteryVoltageOffset(std::int32_t& VoltageOffset_mV, std::int32_t& RetErr);
  bool SetBatteryVoltageOffset(std::int32_t VoltageOffset_mV, std::int32_t& RetErr);
  bool SetBatteryLevel(std::int32_t Level, std::int32_t& RetErr);
  bool SetChargerMode(std::uint8_t Mode, std::int32_t& RetErr);
  // Text has room for MAX_PRODUCTION_INFO_STRING_LENGTH bytes. RetErr := errZero first.
  bool GetProductionInfoString(char* Text, std::int32_t Index, std::int32_t& RetErr);
  bool SetProductionInfoString(std::int32_t Index, const char* Text, std::int32_t& RetErr);
  bool SendDeviceModuleMessage(const char* MessageString, std::int32_t Timeout_ms, std::int32_t& RetErr);
  bool GetDeviceHardwareTypeID(std::int32_t& HardwareTypeID, std::int32_t DeviceID, std::int32_t& RetErr);
  // Sample and track transfers (core/commands_transfers.cpp, core/transfer_fast.cpp).
  bool DownloadSamples(TSampleInfo& SampleInfo, std::int32_t& RetErr);
  bool DownloadSamplesFast(TSampleInfo& SampleInfo, std::int32_t& RetErr);
  // One channel of the streamed transfer; RetErr is never written.
  bool DownloadSampleSelectionFast(TSampleInfo& SampleInfo, std::int32_t Channel, std::int32_t Offset,
                                   std::int32_t NumSamples, std::int32_t& RetErr);
  bool UploadSamples(const TSampleStoreInfo& SampleStoreInfo, std::int32_t& RetErr);
  bool DownloadPrc(TPrcInfo& PrcInfo, std::int32_t& RetErr);
  bool DownloadClub(TClubPrcInfo& ClubInfo, std::int32_t& RetErr);
  // Queues RadarMessage on the active transport's writer; false when none is open.
  bool TxMessageQueued(const TRadarMessage& RadarMessage);

  // Firmware through the boot managers (core/commands_boot_manager.cpp,
  // core/firmware_dsp.cpp, core/firmware_avr.cpp). Addressed variants leave TargetID alone.
  bool ResetTillBootMan(std::int32_t& RetErr);
  bool ResetDeviceTillBootMan(std::int32_t DeviceID, std::int32_t& RetErr);
  bool BootManForceHold(std::int32_t& RetErr);
  bool DeviceBootManForceHold(std::int32_t DeviceID, std::int32_t& RetErr);
  bool BootManForceLoad(std::int32_t& RetErr);
  bool DeviceBootManForceLoad(std::int32_t DeviceID, std::int32_t& RetErr);
  // RetErr := errZero first. Info: NUL-terminated, cut to MaxFirmwareInfoLength.
  bool WriteFirmware(const std::uint8_t* Data, std::int32_t Size, const char* Info, std::int32_t& RetErr);
  bool WriteAVRFirmware(const std::uint8_t* Data, std::int32_t Size, const char* Info, std::int32_t& RetErr);
  bool ActiveTransportIsTcp();

  // ---- Dispatcher ------------------------------------------------------------
  // Handles one received message; Via is the transport that delivered it.
  void ProcessRadarMessage(const TRadarMessage& Received, TSportDevice* Via);
  // True while the running long operation is ending because its link was closed.
  bool ClosedDuringOperation();
  // True on the thread that is dispatching a message of this instance / of any instance.
  bool InOwnDispatcher() const;
  // True inside any callback of this instance that may not wait for the link:
  // the dispatcher's, and the blocking-write error callback (raised on the
  // sending thread while it holds the link).
  bool InOwnCallback() const;
  static bool InAnyDispatcher();
  // The instance is being disposed: no host callback is made after this
  // returns (a callback running on another thread has finished), every long
  // operation is aborted and every wait of the instance ends; later requests
  // fail with errAbort. The links stay as they are.
  void Retire();
  // From inside a callback of this instance on a reader thread: closes the
  // link that is delivering, without waiting for its threads. Nothing it
  // received is dispatched any more.
  void CloseFromOwnCallback();

  // Marks the calling thread as running a host callback of Core delivered by
  // Via, for as long as it lives (see InOwnDispatcher).
  class TCallbackScope {
   public:
    TCallbackScope(const TSportSensorCore* Core, TSportDevice* Via);
    ~TCallbackScope();
    TCallbackScope(const TCallbackScope&) = delete;
    TCallbackScope& operator=(const TCallbackScope&) = delete;

   private:
    const TSportSensorCore* previous_core_;
    TSportDevice* previous_via_;
  };

  // Hook of the fast sample transfer: one darsCHANNEL_DATA block (the
  // tRawSampleData at payload offset 9 and its length). Under CritSec, on the
  // reader thread.
  void ProcessRawSampleDataBlock(const std::uint8_t* Data, std::int32_t DataBytes, std::int32_t StartIndex,
                                 std::int32_t ElementCount);

  // ---- State ------------------------------------------------------------------
  // Guarded by CritSec unless said otherwise. Later operations (transfers,
  // firmware) take CritSec around every access they share with the dispatcher.
  std::recursive_mutex CritSec;

  TTriggerCallback FOnResultAvailable = nullptr;
  TTrigger2Callback FOnResult2Available = nullptr;
  TClubPrcCallback FOnClubPrcUpdated = nullptr;
  TMessageCallback FOnMessage = nullptr;
  TTextCallback FOnText = nullptr;
  TTextCallback FOnDeviceModuleTextReply = nullptr;
  TStatusCallback FOnStatus = nullptr;
  TRealtimePrcCallback FOnRealtimePrcUpdated = nullptr;
  TIncrementalRealtimePrcCallback FOnIncrementalRealtimePrcUpdated = nullptr;
  TRealtimeProductionTestDataCallback FOnRealtimeProductionTestDataAvailable = nullptr;
  TFMspinCallback FOnFMSpinAvailable = nullptr;
  ::TCommsErrorCallback FOnCommsReadError = nullptr;
  ::TCommsErrorCallback FOnCommsBlockingWriteError = nullptr;
  const std::int32_t FTag;  // the host's value, set once

  std::atomic<std::uint8_t> TargetID{ID_DSP};
  std::atomic<std::int32_t> SportMode{smCORVANTA};
  std::atomic<bool> AbortFlag{false};
  std::atomic<bool> PauseFlag{false};

  TRadarMessage RadarRxMessage{};  // the dispatcher's copy of the message being handled
  TRadarMessage RadarTxMessage{};  // the request in flight (its Destination filters radar-state answers)

  std::int32_t RealtimePrcPointCount = 0;
  bool RealtimePrcIncomplete = false;
  TFlightResults FlightResults{};
  TFlightResults2 FlightResults2{};
  TClubPrcInfo ClubPrcInfo{};
  std::uint32_t ClubPrcContentBitMask = 0;
  TPrcInfo RealtimePrcInfo{};
  TTextInfo TextInfo{};
  TStatusInfo StatusInfo{};
  TProductionTestData ProductionTestData{};
  TFMspinResult FMSpinInfo{};
  T3DPoint LastHittingLocation{};
  std::array<char, 16> CodeVersionArray{};  // version text of the last identification
  char Str[64] = {};                        // text handed out by examine / self test

  // Firmware download bookkeeping (block acknowledgements).
  std::int32_t FWSize = 0;
  std::int32_t FWBlockCount = 0;
  std::int32_t FWNumBytesReceived = 0;
  std::int32_t FWNumBytesWritten = 0;
  std::int64_t FWLastBlockReceivedTicks = 0;  // performance counter, nanoseconds
  std::vector<bool> FWReceivedFlags;          // one per block
  TFirmwareDownloadKind FWDownloadKind = TFirmwareDownloadKind::None;  // routes block answers
  TFirmwareLimits FirmwareLimits;  // set before a download; tests shorten them

  // Fast raw-sample transfer state.
  std::int32_t DynamicArrayState = 0;
  std::int32_t ChannelRequested = 0;
  std::int32_t NextSampleExpected = 0;
  std::int32_t FastRangeEnd = 0;  // end of the range currently requested (exclusive)
  std::int32_t TotalSamplesRequested = 0;
  std::int32_t TotalSamplesReceived = 0;
  std::uint32_t TimerTicks = 0;
  TSampleInfo* FastDownloadSampleInfo = nullptr;
  std::int32_t MissedBlockCount = 0;
  std::array<TDynamicArrayBlock, MAX_MISSED_BLOCK_COUNT> MissedBlocks{};
  // Set by the dispatcher when the fast transfer state changes or a block is
  // accepted; the host thread waits on it instead of polling.
  TManualResetEvent FastTransferChanged;
  // Time limits of the fast transfer, milliseconds (tests shorten them).
  struct TFastTransferLimits {
    std::uint32_t InactivityMs = 2000;  // no block and no completion
    std::uint32_t CancelWaitMs = 1000;  // for the completion after each cancel
    int Cancels = 5;
  } FastTransferLimits;

 private:
  friend class TCommand;
  friend class TLongOperation;
  // In-process harnesses (fuzz/) put a transport of their own in place of
  // the active one and look at the request engine; nothing else uses it.
  friend struct TSportSensorCoreTestAccess;

  // The context value a transport hands back: the core and the transport itself.
  struct TTransportSlot {
    TSportSensorCore* Core = nullptr;
    TSportDevice* Device = nullptr;
  };

  static void SportDeviceMessageReceived(const TRadarMessage* RadarMessage, TransportTag Tag);
  static void SportDeviceCommsReadError(std::int32_t ErrorCode, TransportTag Tag);
  // COM port and TCP: only the loss of the link (code 0) reaches the host.
  static void SportDeviceLinkLost(std::int32_t ErrorCode, TransportTag Tag);
  static void SportDeviceCommsBlockingWriteError(std::int32_t ErrorCode, TransportTag Tag);
  static TransportTag SlotTag(TTransportSlot& Slot) { return reinterpret_cast<TransportTag>(&Slot); }

  // Completes the outstanding request with Received when it waits in State:
  // copies it into the reply slot and wakes the requester. Later messages
  // never replace an answer. Under CritSec. True when the request waits in
  // State (whether or not it was already answered).
  bool CompleteWaiting(std::int32_t State, const TRadarMessage& Received);
  void DispatchUnclaimed(const TRadarMessage& Received);
  void DispatchRealtimeTrackHeader(const TRadarMessage& Received);
  void DispatchRealtimeTrackBlock(const TRadarMessage& Received);
  void DispatchFirmwareBlockAck(const TRadarMessage& Received);
  void DispatchRawSampleBlock(const TRadarMessage& Received);
  void ReportStatus();

  void CloseActiveLocked();  // under CommsMutex
  // Before Device is opened again: closes it and lets it deliver again. Under CommsMutex.
  void ReopeningLocked(TSportDevice& Device);

  std::unique_ptr<TSportDevice> USBXpSportDevice;
  std::unique_ptr<TSportDevice> VCPSportDevice;
  std::unique_ptr<TSportDevice> TCPSportDevice;
  TTransportSlot USBSlot, VCPSlot, TCPSlot;

  std::mutex CommsMutex;
  TSportDevice* SportDevice = nullptr;      // active transport; guarded by CommsMutex
  // CloseComms from the blocking-write error callback: carried out when the
  // send returns. Guarded by CommsMutex (the sending thread holds it).
  bool CloseAfterSend = false;
  TSportDevice* EnumSportDevice = nullptr;  // enumeration transport; guarded by CommsMutex

  bool Retired = false;  // guarded by CritSec
  // The link was closed while a long operation ran: the operation ends with
  // errAbort. Guarded by CritSec; cleared as the operation ends.
  bool LinkClosedInOperation = false;
  // CloseComms from a callback on the running long operation's own thread:
  // carried out as the operation returns; until then nothing is sent.
  std::atomic<bool> CloseWhenOperationEnds{false};
  // Under CritSec or not: when a long operation runs, ends it (see above).
  void EndLongOperationForClose();
  // True on the thread that runs a long operation of this instance.
  bool OnOwnLongOperationThread() const;
  // The link closed from inside one of its callbacks; what it still delivers
  // is dropped until it is opened again. Guarded by CritSec.
  TSportDevice* ClosedInCallback = nullptr;

  // Request engine, guarded by CritSec.
  bool EngineReserved = false;  // a TCommand holds the engine
  bool LongOperationActive = false;  // a TLongOperation is running
  TManualResetEvent EngineReleased;  // set when a TCommand lets the engine go, on abort and on dispose
  std::int32_t WaitingForResponse = WAITING_FOR_NONE;
  bool ReplyReady = false;        // the reply slot holds the answer of the outstanding request
  TRadarMessage RadarMessage{};   // the reply slot
  TManualResetEvent ResponseReceived;
};

}  // namespace sd
