// Battery and charger of the microcontroller (always ID_AVR).
#include <algorithm>

#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

// Requests here pass through ToAVR, which fixes the address, and the 16-bit setters also share
// SendSixteenBits. Setters are done once the acknowledgement arrives, while getters wait for a
// state of their own and convert the raw integers. The battery status has a short and a long
// layout, told apart by the length of the answer and not by the version requested.
constexpr std::uint16_t kBatteryV0Size = 10;
constexpr std::uint16_t kBatteryV1Size = 26;

// At counts bytes, so neighbouring values lie 2 apart. The result is unscaled; the caller divides.
float Signed16(const TRadarMessage& Answer, int At) {
  return static_cast<float>(SignExtend16(CINT16(&Answer.Data[At])));
}

// Answer stays null for commands that need nothing beyond the acknowledgement.
bool ToAVR(TSportSensorCore& Core, std::int32_t& RetErr, std::uint8_t MsgType, const std::uint8_t* Data,
           std::uint16_t Size, std::int32_t State, std::int32_t WaitTimeMs, TRadarMessage* Answer = nullptr) {
  return SimpleCommand(Core, RetErr, MsgType, Data, Size, State, WaitTimeMs, Answer, ID_AVR);
}

// Higher bits are dropped without an error: 70000 goes out as 4464.
bool SendSixteenBits(TSportSensorCore& Core, std::uint8_t MsgType, std::int32_t Value, std::int32_t& RetErr) {
  std::uint8_t Data[2];
  set_INT16(Data, Value);  // the low 16 bits, most significant first
  return ToAVR(Core, RetErr, MsgType, Data, sizeof Data, WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
}

}  // namespace

// Version is the wanted layout on entry and the delivered one on success; a failure leaves it
// unchanged. BatteryStatus is cleared first, so after a failure it holds no old readings.
bool TSportSensorCore::GetBatteryStatus(TBatteryStatus& BatteryStatus, std::uint8_t& Version, std::int32_t& RetErr) {
  BatteryStatus = TBatteryStatus{};
  const std::uint8_t Wanted = Version;
  TRadarMessage Answer;
  if (!ToAVR(*this, RetErr, MSG_BATTERY_STATUS_GET, &Wanted, 1, WAITING_FOR_BATTERY, FAST_RESPONSE_TIME_MS, &Answer))
    return false;
  // The long layout begins with the same 10 bytes as the short one, so the fields up to the
  // temperature are decoded once for both.
  if (Answer.Size != kBatteryV0Size && Answer.Size != kBatteryV1Size) {
    RetErr = errRxSize;
    return false;
  }
  BatteryStatus.ExternalPowerConnected = Answer.Data[0] != 0;
  // The byte can hold up to 255; the host gets at most 100.
  BatteryStatus.PercentageLevel = std::min<std::int32_t>(Answer.Data[1], 100);
  // The voltage comes in steps of 10 mV: 1260 gives 12.6 V. The current is in signed milliamperes,
  // so FE 0C is -500 and gives -0.5 A.
  BatteryStatus.Voltage_V = Signed16(Answer, 2) * 10.0f / 1000.0f;
  BatteryStatus.Current_A = Signed16(Answer, 4) / 1000.0f;
  // Read unsigned, so 40000 gives 40 Ah and not a negative charge.
  BatteryStatus.Charge_Ah = static_cast<float>(CINT16(&Answer.Data[6])) / 1000.0f;
  BatteryStatus.Temperature_degC = static_cast<float>(CINT16(&Answer.Data[8]));
  Version = 0;
  if (Answer.Size == kBatteryV1Size) {
    // Cell voltages start at byte 10, two bytes each; six of them fit before the external voltage
    // at byte 22.
    for (int i = 0; i < BATTERY_CELL_COUNT; ++i) BatteryStatus.CellVoltages_V[i] = Signed16(Answer, 10 + 2 * i) / 1000.0f;
    BatteryStatus.ExternalPowerVoltage_V = Signed16(Answer, 22) / 1000.0f;
    BatteryStatus.SystemVoltage_V = Signed16(Answer, 24) / 1000.0f;
    Version = 1;
  }
  return true;
}

bool TSportSensorCore::GetBatteryCapacity(std::int32_t& Capacity_mAh, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!ToAVR(*this, RetErr, MSG_BATTERY_GET_CALIBRATION, nullptr, 0, WAITING_FOR_BATTERY_CAPACITY,
             STD_RESPONSE_TIME_MS, &Answer))
    return false;
  // Unsigned, so capacities up to 65535 mAh can be reported.
  Capacity_mAh = CINT16(&Answer.Data[0]);
  return true;
}

bool TSportSensorCore::SetBatteryCapacity(std::int32_t Capacity_mAh, std::int32_t& RetErr) {
  return SendSixteenBits(*this, MSG_BATTERY_SET_CALIBRATION, Capacity_mAh, RetErr);
}

bool TSportSensorCore::GetBatteryVoltageOffset(std::int32_t& VoltageOffset_mV, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!ToAVR(*this, RetErr, MSG_GET_BATTERY_VOLTAGE_OFFSET, nullptr, 0, WAITING_FOR_BATTERY_VOLTAGE_OFFSET,
             STD_RESPONSE_TIME_MS, &Answer))
    return false;
  // An offset may be negative, hence the sign extension: FF F6 is -10 mV.
  VoltageOffset_mV = SignExtend16(CINT16(&Answer.Data[0]));
  return true;
}

bool TSportSensorCore::SetBatteryVoltageOffset(std::int32_t VoltageOffset_mV, std::int32_t& RetErr) {
  return SendSixteenBits(*this, MSG_SET_BATTERY_VOLTAGE_OFFSET, VoltageOffset_mV, RetErr);
}

bool TSportSensorCore::SetBatteryLevel(std::int32_t Level, std::int32_t& RetErr) {
  return SendSixteenBits(*this, MSG_BATTERY_SET_LEVEL, Level, RetErr);
}

// The mode is a single byte, so it bypasses SendSixteenBits.
bool TSportSensorCore::SetChargerMode(std::uint8_t Mode, std::int32_t& RetErr) {
  return ToAVR(*this, RetErr, MSG_SET_CHARGER_MODE, &Mode, 1, WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
}

}  // namespace sd
