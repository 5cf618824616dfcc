// The radar parameter block: 34 signed 16-bit values of either processor.
#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

// Four public methods share two helpers, one for reading the block and one for writing it. They
// differ in the destination, either -1 or the low byte of DeviceID, and in how strictly an
// answer's length is judged. Reading converts the answer value by value; writing waits for an
// acknowledgement only.
constexpr std::uint16_t kParamsBytes = 2 * MAX_PARAMS;  // 68
// One buffer size and one loop serve both processors, so a differing count has to stop the build.
static_assert(MAX_PARAMS_DSP == MAX_PARAMS && MAX_PARAMS_AVR == MAX_PARAMS, "both processors have 34 parameters");

// With CheckSize an answer must have exactly 68 bytes. Without it a 4-byte answer fills p[0] and
// p[1] and sets the other values to 0. Params is not touched when false is returned.
bool ReadParams(TSportSensorCore& Core, TRadarParams& Params, int Destination, bool CheckSize,
                std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(Core, RetErr, MSG_PARM_GET, nullptr, 0, WAITING_FOR_PARAMS, STD_RESPONSE_TIME_MS, &Answer,
                     Destination))
    return false;
  if (CheckSize && Answer.Size != kParamsBytes) {
    RetErr = errRxSize;
    return false;
  }
  // Values beyond a short answer read as 0 (the received copy is zero past Size).
  for (int i = 0; i < MAX_PARAMS; ++i) Params.p[i] = SignExtend16(CINT16(&Answer.Data[2 * i]));
  return true;
}

bool WriteParams(TSportSensorCore& Core, const TRadarParams& Params, int Destination, std::int32_t& RetErr) {
  std::uint8_t Data[kParamsBytes];
  // Each value takes two bytes, so p[i] sits at bytes 2i and 2i+1, the same places ReadParams
  // takes it from.
  for (int i = 0; i < MAX_PARAMS; ++i) set_INT16(&Data[2 * i], Params.p[i]);
  return SimpleCommand(Core, RetErr, MSG_PARM_SET, Data, kParamsBytes, WAITING_FOR_ACK, STD_RESPONSE_TIME_MS,
                       nullptr, Destination);
}

}  // namespace

bool TSportSensorCore::GetParams(TRadarParams& Params, std::int32_t& RetErr) {
  return ReadParams(*this, Params, -1, true, RetErr);
}

// The cast keeps the address in 0..255: a DeviceID of -1 becomes 255, not the -1 that GetParams
// passes. Short answers are accepted here.
bool TSportSensorCore::GetDeviceParams(TRadarParams& Params, std::int32_t DeviceID, std::int32_t& RetErr) {
  return ReadParams(*this, Params, static_cast<std::uint8_t>(DeviceID), false, RetErr);
}

bool TSportSensorCore::SetParams(const TRadarParams& Params, std::int32_t& RetErr) {
  return WriteParams(*this, Params, -1, RetErr);
}

bool TSportSensorCore::SetDeviceParams(const TRadarParams& Params, std::int32_t DeviceID, std::int32_t& RetErr) {
  return WriteParams(*this, Params, static_cast<std::uint8_t>(DeviceID), RetErr);
}

}  // namespace sd
