// Identification of an addressed unit (signal processor or microcontroller)
// and its hardware type number.
#include <cstring>

#include "core/command.h"
#include "core/dsp_info.h"

namespace sd {
namespace {

// The answer's length decides how an identification is decoded: 75 bytes from ID_AVR fill AVRInfo,
// 74 bytes fill KelbryInfo, and other sizes end in errRxSize. Both layouts also yield a
// 16-character version text, which goes into the shared CodeVersionArray. The hardware type query
// is a separate exchange with a fixed two-byte answer.
constexpr std::uint16_t kAVRInfoSize = 75;  // TAVRInfo as the microcontroller sends it
constexpr std::uint16_t kDSPInfoSize = 74;  // tDSPinfo
static_assert(sizeof(TAVRInfo) == kAVRInfoSize, "TAVRInfo is the device's packed record");

}  // namespace

bool TSportSensorCore::GetDeviceKelbryInfo(TKelbryInfo& KelbryInfo, TAVRInfo& AVRInfo, std::int32_t DeviceID,
                                           std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_DSP_INFO, nullptr, 0, WAITING_FOR_KBRY_INFO, STD_RESPONSE_TIME_MS, &Answer,
                     static_cast<std::uint8_t>(DeviceID)))
    return false;
  std::array<char, 16> Version{};
  // Both conditions must hold: 75 bytes from another DeviceID end in errRxSize, while 74 bytes are
  // decoded as signal processor data whatever the DeviceID.
  if (DeviceID == ID_AVR && Answer.Size == kAVRInfoSize) {
    std::uint8_t Raw[kAVRInfoSize];
    std::memcpy(Raw, Answer.Data, kAVRInfoSize);
    // Most significant byte first on the wire, host order in the record.
    std::swap(Raw[14], Raw[17]);
    // With the swap before it this reverses the four bytes 14-17, so 00 00 01 2C becomes 2C 01 00
    // 00; bytes 6 and 7 form a 16-bit value.
    std::swap(Raw[15], Raw[16]);
    std::swap(Raw[6], Raw[7]);
    KelbryInfo = TKelbryInfo{};
    std::memcpy(&AVRInfo, Raw, kAVRInfoSize);
    std::memcpy(Version.data(), &Raw[27], 16);
  } else if (Answer.Size == kDSPInfoSize) {
    // The record that does not apply is cleared, so the host finds no old values in it.
    AVRInfo = TAVRInfo{};
    KelbryInfo.DllVersion = kDllVersion;
    DecodeDSPInfo(Answer, KelbryInfo, Version);
  } else {
    RetErr = errRxSize;
    return false;
  }
  // Taken only after the exchange and the decoding, so a failed query leaves the previous version
  // text in place.
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  CodeVersionArray = Version;
  return true;
}

bool TSportSensorCore::GetDeviceHardwareTypeID(std::int32_t& HardwareTypeID, std::int32_t DeviceID,
                                               std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_HARDWARE_TYPE_ID_GET, nullptr, 0, WAITING_FOR_HARDWARE_TYPE_ID,
                     STD_RESPONSE_TIME_MS, &Answer, static_cast<std::uint8_t>(DeviceID)))
    return false;
  if (Answer.Size != 2) {
    RetErr = errRxSize;
    return false;
  }
  // High byte first and unsigned: bytes 1 and 44 give 300.
  HardwareTypeID = Answer.Data[0] * 256 + Answer.Data[1];
  return true;
}

}  // namespace sd
