// The state record of either processor, in the version the host asks for
// (version 0: one byte; version 1: the full record).
#include <cstring>

#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

// GetDeviceState asks for a version, but the length of the answer decides what is decoded: one
// byte for version 0, 27 or 24 bytes for version 1. The two long records share their middle part,
// which one template decodes for both state types. Version then tells the host which form it
// really got.
constexpr std::uint16_t kAVRStateV1Size = 27;  // tAVRState_v1
constexpr std::uint16_t kDSPStateV1Size = 24;  // tDSPState_v1

// Bytes 1-23, common to both version-1 records.
template <typename TState>
void DecodeCommonState(TState& State, const TRadarMessage& Answer) {
  // Six bytes of hardware ID at 1-6, two of application ID at 7-8, then three 5-byte floats
  // starting at 9, 14 and 19, ending at byte 23.
  State.HardwareID = HardwareIDAsInt64(&Answer.Data[1]);
  State.FullAppID = static_cast<std::uint16_t>(CINT16(&Answer.Data[7]));
  State.Temperature = CFLOAT40(&Answer.Data[9]);
  State.Tilt = CFLOAT40(&Answer.Data[14]);
  State.Roll = CFLOAT40(&Answer.Data[19]);
}

bool DecodeAVRState(TAVRState& State, const TRadarMessage& Answer) {
  State = TAVRState{};
  if (Answer.Size == 1) {
    // The single byte is the power state. In the long record byte 0 means TiltRollAdjusting
    // instead, and the power state moves to byte 26.
    State.DSPPowerState = Answer.Data[0];
    return true;
  }
  if (Answer.Size != kAVRStateV1Size) return false;
  State.TiltRollAdjusting = Answer.Data[0] != 0;
  DecodeCommonState(State, Answer);
  State.BatteryPercentageLevel = Answer.Data[24];
  // Two independent bits: 0x01 is external power without charging, 0x03 is both.
  State.ExternalPowerConnected = (Answer.Data[25] & 0x01) != 0;
  State.Charging = (Answer.Data[25] & 0x02) != 0;
  State.DSPPowerState = Answer.Data[26];
  return true;
}

// Byte 0 means Armed in both versions, so it is read before the size is known. The remaining
// fields stay cleared after a one-byte answer.
bool DecodeDSPState(TDSPState& State, const TRadarMessage& Answer) {
  State = TDSPState{};
  State.Armed = Answer.Data[0] != 0;
  if (Answer.Size == 1) return true;
  if (Answer.Size != kDSPStateV1Size) return false;
  DecodeCommonState(State, Answer);
  return true;
}

}  // namespace

// DeviceState must point to a TAVRState for ID_AVR and to a TDSPState for ID_DSP; the void pointer
// lets no compiler check this.
bool TSportSensorCore::GetDeviceState(void* DeviceState, std::uint8_t& Version, std::int32_t DeviceID,
                                      std::int32_t& RetErr) {
  // The busy test first, then the address, then the link.
  if (Busy()) {
    RetErr = errCommsBusy;
    return false;
  }
  if (DeviceID != ID_AVR && DeviceID != ID_DSP) {
    RetErr = errDeviceID;
    return false;
  }
  // A copy goes out, so Version keeps the host's value until an answer has been decoded.
  const std::uint8_t Wanted = Version;
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_RADAR_STATE, &Wanted, 1, WAITING_FOR_RADAR_STATE, FAST_RESPONSE_TIME_MS,
                     &Answer, DeviceID))
    return false;
  const bool Decoded = DeviceID == ID_AVR ? DecodeAVRState(*static_cast<TAVRState*>(DeviceState), Answer)
                                          : DecodeDSPState(*static_cast<TDSPState*>(DeviceState), Answer);
  if (!Decoded) {
    RetErr = errRxSize;
    return false;
  }
  // A host that asked for version 1 but got one byte sees 0 here and knows that only the short
  // form is filled.
  Version = Answer.Size > 1 ? 1 : 0;
  return true;
}

}  // namespace sd
