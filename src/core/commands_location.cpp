// Hitting location, detection mode and the library's sport mode.
#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {

// Location and detection mode travel as 16-bit values, and one message type serves both
// directions: with data it sets, without data it asks. A setter succeeds only if the answer echoes
// what was sent; otherwise it reports errParamNotSet. The sport mode takes no part in this: it is
// a value kept in the library, and no message is sent for it.
bool TSportSensorCore::SetHittingLocation(const T3DPoint& Location, std::int32_t& RetErr) {
  {
    // Kept whatever happens next: the shot decoder uses it at once.
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    LastHittingLocation = Location;
  }
  // Metres become whole millimetres: 1.5 gives 1500, sent as 05 DC.
  const std::int32_t Millimetres[3] = {scaled_to_int(Location.X, 1000.0f), scaled_to_int(Location.Y, 1000.0f),
                                       scaled_to_int(Location.Z, 1000.0f)};
  std::uint8_t Data[6];
  for (int i = 0; i < 3; ++i) set_INT16(&Data[2 * i], Millimetres[i]);
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_LAUNCH_LOCATION, Data, sizeof Data, WAITING_FOR_LAUNCH_LOCATION,
                     STD_RESPONSE_TIME_MS, &Answer))
    return false;
  // A value that does not fit 16 bits can never be echoed: the device did not take it.
  for (int i = 0; i < 3; ++i) {
    // The comparison uses the full 32-bit value, not the 16 bits sent: 40 m is 40000, which comes
    // back as -25536 and is rejected.
    if (SignExtend16(CINT16(&Answer.Data[2 * i])) != Millimetres[i]) {
      RetErr = errParamNotSet;
      return false;
    }
  }
  return true;
}

// Location is written only after a successful exchange, so a failure leaves the host's values
// alone.
bool TSportSensorCore::GetHittingLocation(T3DPoint& Location, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_LAUNCH_LOCATION, nullptr, 0, WAITING_FOR_LAUNCH_LOCATION,
                     STD_RESPONSE_TIME_MS, &Answer))
    return false;
  // Sign extension keeps negative coordinates: FF 38 is -200, which gives -0.2 m.
  Location.X = static_cast<float>(SignExtend16(CINT16(&Answer.Data[0]))) / 1000.0f;
  Location.Y = static_cast<float>(SignExtend16(CINT16(&Answer.Data[2]))) / 1000.0f;
  Location.Z = static_cast<float>(SignExtend16(CINT16(&Answer.Data[4]))) / 1000.0f;
  return true;
}

bool TSportSensorCore::SetDetectionMode(std::int32_t Mode, std::int32_t& RetErr) {
  std::uint8_t Data[2];
  // Only the low 16 bits go out. A Mode of -1 is sent as FF FF, its echo reads 65535, and the call
  // fails.
  set_INT16(Data, Mode);
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_DETECTION_MODE, Data, sizeof Data, WAITING_FOR_DETECTION_MODE,
                     STD_RESPONSE_TIME_MS, &Answer))
    return false;
  // Unsigned echo: a mode outside 0..65535 is never confirmed.
  if (CINT16(&Answer.Data[0]) != Mode) {
    RetErr = errParamNotSet;
    return false;
  }
  return true;
}

bool TSportSensorCore::GetDetectionMode(std::int32_t& Mode, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_DETECTION_MODE, nullptr, 0, WAITING_FOR_DETECTION_MODE,
                     STD_RESPONSE_TIME_MS, &Answer))
    return false;
  Mode = CINT16(&Answer.Data[0]);
  return true;
}

// Any value is accepted. It takes effect when Arm or Reprocess next builds a request, since both
// read SportMode to choose the message length.
bool TSportSensorCore::SetSportMode(std::int32_t Mode) {
  SportMode.store(Mode);
  return true;
}

bool TSportSensorCore::GetSportMode(std::int32_t& Mode) {
  Mode = SportMode.load();
  return true;
}

}  // namespace sd
