// The inbound dispatcher: every message a transport of the instance receives
// goes through ProcessRadarMessage, on that transport's reader thread, in
// arrival order. It completes the outstanding request, acknowledges and
// decodes results, keeps the realtime track, feeds the transfers and calls
// the host's callbacks, all under CritSec.
#include <cstring>

#include "core/decode/decoders.h"
#include "core/sport_sensor_core.h"

namespace sd {
namespace {

// The core whose message this thread is dispatching (callbacks run inside),
// and the transport that delivered it.
thread_local const TSportSensorCore* tDispatchingCore = nullptr;
// Stays null when ProcessRadarMessage is given no transport, so a null here does not prove that no
// dispatch is running; tDispatchingCore tells that.
thread_local TSportDevice* tDispatchingVia = nullptr;

// Copies the record with Size limited to what Data holds and every byte
// past Size zero, so no stale byte reaches a decoder or the host.
void CopyReceived(TRadarMessage& To, const TRadarMessage& From) {
  const std::uint16_t Size = From.Size > MAX_MSG_DATA ? MAX_MSG_DATA : From.Size;
  To.Destination = From.Destination;
  To.From = From.From;
  To.MsgType = From.MsgType;
  To.Reserved = 0;
  To.Size = Size;
  std::memcpy(To.Data, From.Data, Size);
  // A full record (Size equal to MAX_MSG_DATA) makes this fill zero bytes long.
  std::memset(To.Data + Size, 0, MAX_MSG_DATA - Size);
}

}  // namespace

// The previous pair is saved so that a dispatch started inside another one on the same thread
// gives the outer core and transport back when it ends.
TSportSensorCore::TCallbackScope::TCallbackScope(const TSportSensorCore* Core, TSportDevice* Via)
    : previous_core_(tDispatchingCore), previous_via_(tDispatchingVia) {
  tDispatchingCore = Core;
  tDispatchingVia = Via;
}

// ProcessRadarMessage declares its scope before its lock, so this runs after that lock is
// released; the variables are thread-local and need none.
TSportSensorCore::TCallbackScope::~TCallbackScope() {
  tDispatchingCore = previous_core_;
  tDispatchingVia = previous_via_;
}

bool TSportSensorCore::InOwnDispatcher() const { return tDispatchingCore == this; }

bool TSportSensorCore::InAnyDispatcher() { return tDispatchingCore != nullptr; }

// Taking CritSec makes a call from another thread wait until the message in dispatch is finished.
// The mutex is recursive, so a call from inside a callback passes, and the dispatch around it
// finds the pointers null at its next check. Later messages are turned away by the Retired test in
// ProcessRadarMessage.
void TSportSensorCore::Retire() {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  Retired = true;
  // No host callback from here on, on whatever thread it would run.
  FOnResultAvailable = nullptr;
  FOnResult2Available = nullptr;
  FOnClubPrcUpdated = nullptr;
  FOnMessage = nullptr;
  FOnText = nullptr;
  FOnDeviceModuleTextReply = nullptr;
  FOnStatus = nullptr;
  FOnRealtimePrcUpdated = nullptr;
  FOnIncrementalRealtimePrcUpdated = nullptr;
  FOnRealtimeProductionTestDataAvailable = nullptr;
  FOnFMSpinAvailable = nullptr;
  FOnCommsReadError = nullptr;
  FOnCommsBlockingWriteError = nullptr;
  // Every long operation stops at once, and every wait ends.
  AbortFlag.store(true);
  // AbortFlag is already true when the events are set, so a woken thread that tests it sees the
  // abort and need not take the wake-up for an answer.
  ResponseReceived.Set();
  FastTransferChanged.Set();
  EngineReleased.Set();
}

// The transport to close is the one this thread is dispatching for; outside a dispatch, or in one
// without a transport, the call does nothing.
void TSportSensorCore::CloseFromOwnCallback() {
  TSportDevice* const Via = tDispatchingVia;
  if (Via == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    // Marked before Close, because the reader thread may still deliver messages after it was asked
    // to stop. ProcessRadarMessage drops those, while messages from another transport still pass.
    ClosedInCallback = Via;
  }
  // From its own reader thread the transport only asks its threads to stop.
  Via->Close();
}

void TSportSensorCore::ProcessRadarMessage(const TRadarMessage& Received, TSportDevice* Via) {
  TCallbackScope Scope(this, Via);
  // Held through the callbacks as well: a callback may lock CritSec again on this thread, but
  // other threads that need it wait until the callback returns.
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  // Tested under the lock, so a Retire that has finished is seen here. A message with a null Via
  // can be stopped only by Retired.
  if (Retired || (Via != nullptr && Via == ClosedInCallback)) return;
  CopyReceived(RadarRxMessage, Received);
  // Rx names the member, not a local copy, so it holds this message only until the next dispatch
  // overwrites it.
  const TRadarMessage& Rx = RadarRxMessage;
  // The top bit plays no part in the routing: 0x85 and 0x05 reach the same case, since 0x85 & 0x7F
  // = 0x05. The stored MsgType keeps the bit.
  const std::uint8_t RxType = Rx.MsgType & 0x7F;

  switch (RxType) {
    // Offered to the same wait that MSG_IF_PARM_SET completes, and to no other.
    case MSG_NACKED: CompleteWaiting(WAITING_FOR_IF_INFO, Rx); break;
    case MSG_ACKED: CompleteWaiting(WAITING_FOR_ACK, Rx); break;
    case MSG_PARM_SET: CompleteWaiting(WAITING_FOR_PARAMS, Rx); break;
    case MSG_TILTCAL_SET: CompleteWaiting(WAITING_FOR_TILT_CALIBRATION, Rx); break;
    case MSG_LAUNCH_LOCATION: CompleteWaiting(WAITING_FOR_LAUNCH_LOCATION, Rx); break;
    case MSG_DETECTION_MODE: CompleteWaiting(WAITING_FOR_DETECTION_MODE, Rx); break;
    case MSG_EXAMINE: CompleteWaiting(WAITING_FOR_EXAMINE, Rx); break;
    case MSG_SELF_TEST: CompleteWaiting(WAITING_FOR_SELF_TEST, Rx); break;
    case MSG_MODEL_COEF: CompleteWaiting(WAITING_FOR_MODEL_COEF, Rx); break;
    case MSG_RADAR_STATE:
      // Only the addressee's state answers the request.
      if (Rx.From == RadarTxMessage.Destination) CompleteWaiting(WAITING_FOR_RADAR_STATE, Rx);
      break;
    case MSG_IAP_RESET: CompleteWaiting(WAITING_FOR_RADAR_RESET, Rx); break;
    case MSG_TILT_ANGLE:
    case MSG_TILT_STORE: CompleteWaiting(WAITING_FOR_TILT, Rx); break;
    case MSG_DPARAM_SET: CompleteWaiting(WAITING_FOR_DPARAM, Rx); break;
    case MSG_BOOT_MAN_SIGN_ON:
      // The host hears of a sign-on whether or not a request is waiting for it, and before that
      // request is completed.
      if (FOnMessage != nullptr) FOnMessage(&RadarRxMessage, FTag);
      CompleteWaiting(WAITING_FOR_BOOT_MANAGER, Rx);
      break;
    case MSG_BOOT_MAN_PROG_REQUEST: CompleteWaiting(WAITING_FOR_PROG_REQUEST_ACK, Rx); break;
    case MSG_BOOT_MAN_PROG_BLOCK: DispatchFirmwareBlockAck(Rx); break;
    case MSG_BOOT_MAN_FORCE_HOLD: CompleteWaiting(WAITING_FOR_FORCE_HOLD, Rx); break;
    case MSG_BOOT_MAN_FORCE_LOAD: CompleteWaiting(WAITING_FOR_FORCE_LOAD, Rx); break;
    case MSG_HARDWARE_TYPE_ID_GET: CompleteWaiting(WAITING_FOR_HARDWARE_TYPE_ID, Rx); break;
    case MSG_IF_PARM_SET: CompleteWaiting(WAITING_FOR_IF_INFO, Rx); break;
    case MSG_DARRAY_SET: DispatchRawSampleBlock(Rx); break;
    case MSG_DIST_RESULTS2:
      // Acknowledged first, with or without a callback; the ack is queued.
      TxAcknowledge(Via, Rx, TargetID.load());
      DecodeFlightResults2(FlightResults2, Rx);
      if (FOnResult2Available != nullptr) FOnResult2Available(&FlightResults2, FTag);
      break;
    case MSG_PRODUCTION_TEST:
      // Without a callback nothing is decoded, and ProductionTestData keeps its earlier content.
      if (FOnRealtimeProductionTestDataAvailable != nullptr) {
        DecodeProductionTestData(ProductionTestData, Rx);
        FOnRealtimeProductionTestDataAvailable(&ProductionTestData, FTag);
      }
      break;
    case MSG_CLUB_SPEED_PROFILE:
      // Parts gather in ClubPrcInfo even without a callback. A part that fails to decode adds no
      // bit, yet the host is still called with the mask as it stands.
      if (DecodeClubPrcSpeedProfilePart(ClubPrcInfo, Rx)) ClubPrcContentBitMask |= CLUB_PRC_HAS_SPEED_PROFILE;
      if (FOnClubPrcUpdated != nullptr) FOnClubPrcUpdated(&ClubPrcInfo, ClubPrcContentBitMask, FTag);
      break;
    case MSG_TEXT:
      if (FOnText != nullptr) {
        AssignRadarMessageText(TextInfo, Rx);
        FOnText(TextInfo, FTag);
      }
      break;
    case MSG_DSP_INFO: CompleteWaiting(WAITING_FOR_KBRY_INFO, Rx); break;
    case MSG_DIST_RESULTS:
      // When a request takes the message, it is neither acknowledged nor decoded here, and
      // FOnResultAvailable is not called.
      if (CompleteWaiting(WAITING_FOR_DIST_RESULTS, Rx)) break;
      TxAcknowledge(Via, Rx, TargetID.load());
      DecodeFlightResults(FlightResults, Rx, SportMode.load(), LastHittingLocation);
      if (FOnResultAvailable != nullptr) FOnResultAvailable(&FlightResults, FTag);
      break;
    case MSG_SAMPLE_INFO:
      // A header no request was waiting for belongs to the realtime track; MSG_GET_PRC below
      // splits its blocks the same way.
      if (!CompleteWaiting(WAITING_FOR_SAMPLE_INFO, Rx)) DispatchRealtimeTrackHeader(Rx);
      break;
    case MSG_GET_SAMPLE_DATA: CompleteWaiting(WAITING_FOR_SAMPLE_DATA, Rx); break;
    case MSG_GET_PRC:
      if (!CompleteWaiting(WAITING_FOR_PRC, Rx)) DispatchRealtimeTrackBlock(Rx);
      break;
    case MSG_CLUB_RESULTS:
      // An answer to a request leaves the shared ClubPrcInfo and its mask untouched; only
      // unrequested results are merged into them.
      if (CompleteWaiting(WAITING_FOR_CLUB_INFO, Rx)) break;
      {
        TDecodeProgress Progress;
        if (DecodeClubPrcInfoPart(ClubPrcInfo, Rx, Progress)) {
          ClubPrcContentBitMask |= CLUB_PRC_HAS_INFO;
          if (Progress.Due && FOnStatus != nullptr) {
            ApplyDecodeProgress(Progress, StatusInfo);
            ReportStatus();
          }
        }
      }
      if (FOnClubPrcUpdated != nullptr) FOnClubPrcUpdated(&ClubPrcInfo, ClubPrcContentBitMask, FTag);
      break;
    case MSG_CLUB_PRC: CompleteWaiting(WAITING_FOR_CLUB_INFO, Rx); break;
    case MSG_FMSPIN_RESULT:
      if (CompleteWaiting(WAITING_FOR_FM_SPIN_RESULT, Rx)) break;
      if (FOnFMSpinAvailable != nullptr) {
        DecodeFMspinData(FMSpinInfo, Rx);
        FOnFMSpinAvailable(&FMSpinInfo, FTag);
      }
      break;
    case MSG_DEVICE_MODULE_CONF_STRING:
      if (FOnDeviceModuleTextReply != nullptr) {
        AssignRadarMessageText(TextInfo, Rx);
        FOnDeviceModuleTextReply(TextInfo, FTag);
      }
      CompleteWaiting(WAITING_FOR_DEVICE_MODULE_ACK, Rx);
      break;
    case MSG_BATTERY_STATUS_GET: CompleteWaiting(WAITING_FOR_BATTERY, Rx); break;
    case MSG_BATTERY_GET_CALIBRATION: CompleteWaiting(WAITING_FOR_BATTERY_CAPACITY, Rx); break;
    case MSG_GET_BATTERY_VOLTAGE_OFFSET: CompleteWaiting(WAITING_FOR_BATTERY_VOLTAGE_OFFSET, Rx); break;
    case MSG_GET_PRODUCTION_INFO: CompleteWaiting(WAITING_FOR_PRODUCTION_INFO_STRING, Rx); break;
    // Only types without a case of their own come here. A listed answer that no request waits for,
    // such as a late MSG_ACKED, is dropped without reaching FOnMessage.
    default: DispatchUnclaimed(Rx); break;
  }
}

// Hands out the shared StatusInfo, so the caller fills it first and holds CritSec from then until
// the callback returns.
void TSportSensorCore::ReportStatus() {
  if (FOnStatus != nullptr) FOnStatus(&StatusInfo, FTag);
}

}  // namespace sd
