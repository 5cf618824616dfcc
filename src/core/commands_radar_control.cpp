// Everyday radar commands: arm, disarm, radar state, identification, the
// version text and the last shot.
#include <cstring>

#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

constexpr float kDllVersion = static_cast<float>(DLL_VERSION) / FRACT_INT_SCALE;  // 1.51

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "2.17" -> 2.17: up to 4 digits of major, one separator (whatever it is),
// up to the 8th character digits of minor.
float VersionNumber(const std::array<char, 16>& Text) {
  int Major = 0;
  int p = 0;
  while (p < 4 && IsDigit(Text[static_cast<std::size_t>(p)])) Major = Major * 10 + (Text[static_cast<std::size_t>(p++)] - '0');
  ++p;
  double Minor = 0;
  double Scale = 1;
  while (p < 8 && IsDigit(Text[static_cast<std::size_t>(p)])) {
    Minor = Minor * 10 + (Text[static_cast<std::size_t>(p++)] - '0');
    Scale *= 10;
  }
  return static_cast<float>(Major + Minor / Scale);
}

}  // namespace

bool TSportSensorCore::Arm(std::int32_t AutoArmTime, std::int32_t& RetErr) {
  TCommand Command(*this, RetErr);
  if (!Command.Started()) return false;
  ClearResults();  // the previous shot is gone from here on, even if arming fails
  const bool Baseball = SportMode.load() == smBASEBALL;
  TRadarMessage& Tx = Command.Request(MSG_ARM, Baseball ? 4 : 1);
  Tx.Data[0] = 1;
  if (Baseball) set_INT24(&Tx.Data[1], AutoArmTime);
  return Command.Exchange(WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
}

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
  KelbryInfo.DllVersion = kDllVersion;
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_DSP_INFO, nullptr, 0, WAITING_FOR_KBRY_INFO, STD_RESPONSE_TIME_MS, &Answer))
    return false;
  // tDSPinfo, by byte position; its size is not checked (short answers read zeros).
  std::array<char, 16> Version{};
  std::memcpy(Version.data(), &Answer.Data[26], 16);
  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    CodeVersionArray = Version;
  }
  std::memcpy(KelbryInfo.KbryCodeDate, &Answer.Data[42], 16);
  std::memcpy(KelbryInfo.KbryCodeTime, &Answer.Data[58], 16);
  std::memcpy(KelbryInfo.KbryID, &Answer.Data[2], 6);
  KelbryInfo.KbryPlds[0] = Answer.Data[14];
  KelbryInfo.KbryPlds[1] = Answer.Data[15];
  KelbryInfo.KbryCodeVersion = VersionNumber(Version);
  KelbryInfo.KbryTemperature = static_cast<float>(SignExtend16(CINT16(&Answer.Data[8])));
  return true;
}

bool TSportSensorCore::GetRadarVersion(char*& TextPtr) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  CodeVersionArray[15] = 0;
  TextPtr = CodeVersionArray.data();
  return true;
}

bool TSportSensorCore::GetLastShot(TFlightResults& Results) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  Results = FlightResults;
  return true;
}

}  // namespace sd
