// Everyday radar commands: arm, disarm, radar state, identification, the
// version text and the last shot.
#include "core/command.h"
#include "core/dsp_info.h"
#include "protocol/wire_encoding.h"

namespace sd {

// Arming works on a TCommand directly because the old results must be cleared between a successful
// start and the sending; the other exchanges need no such step and use SimpleCommand. Results and
// version text are shared state guarded by CritSec. GetRadarVersion and GetLastShot only read what
// was stored earlier and send nothing.
bool TSportSensorCore::Arm(std::int32_t AutoArmTime, std::int32_t& RetErr) {
  TCommand Command(*this, RetErr);
  // A command that cannot start leaves the last shot readable.
  if (!Command.Started()) return false;
  ClearResults();  // the previous shot is gone from here on, even if arming fails
  const bool Baseball = SportMode.load() == smBASEBALL;
  // Baseball adds a 24-bit auto-arm time to the switch byte, 1 + 3 = 4 bytes; in other modes
  // AutoArmTime is ignored.
  TRadarMessage& Tx = Command.Request(MSG_ARM, Baseball ? 4 : 1);
  Tx.Data[0] = 1;
  if (Baseball) set_INT24(&Tx.Data[1], AutoArmTime);
  return Command.Exchange(WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
}

// The same message as arming, with 0 as the switch byte. The results are not cleared here.
bool TSportSensorCore::Disarm(std::int32_t& RetErr) {
  const std::uint8_t Off = 0;
  return SimpleCommand(*this, RetErr, MSG_ARM, &Off, 1, WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
}

bool TSportSensorCore::GetRadarState(TRadarState& RadarState, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_RADAR_STATE, nullptr, 0, WAITING_FOR_RADAR_STATE, FAST_RESPONSE_TIME_MS,
                     &Answer))
    return false;
  if (Answer.Size != 1) {
    RetErr = errRxSize;
    return false;
  }
  RadarState.Armed = Answer.Data[0];
  RadarState.Spare1 = 0;
  RadarState.Spare2 = 0;
  return true;
}

bool TSportSensorCore::GetKelbryInfo(TKelbryInfo& KelbryInfo, std::int32_t& RetErr) {
  // Set before the exchange, so the host gets the library version even when the radar does not
  // answer.
  KelbryInfo.DllVersion = kDllVersion;
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_DSP_INFO, nullptr, 0, WAITING_FOR_KBRY_INFO, STD_RESPONSE_TIME_MS, &Answer))
    return false;
  std::array<char, 16> Version{};
  DecodeDSPInfo(Answer, KelbryInfo, Version);
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  CodeVersionArray = Version;
  return true;
}

// The host gets a pointer into the core's own array, not a copy: it must not free it, and a later
// identification changes the text. The last byte is forced to 0 because the device may fill all 16
// characters.
bool TSportSensorCore::GetRadarVersion(char*& TextPtr) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  CodeVersionArray[15] = 0;
  TextPtr = CodeVersionArray.data();
  return true;
}

// The host gets its own copy, taken under the lock; later shots do not alter it.
bool TSportSensorCore::GetLastShot(TFlightResults& Results) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  Results = FlightResults;
  return true;
}

}  // namespace sd
