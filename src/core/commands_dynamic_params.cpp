// Dynamic parameters: identifiers whose type (integer or float) the device
// tells by the size of its answer. The reads report that type in RetErr.
#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

// Every request starts with the identifier in three bytes, and a write appends its value, three
// bytes for an integer or five for a float. Reads go through SimpleCommand, writes through a
// TCommand of their own that can also send without waiting. A successful read leaves a type code
// in RetErr, so callers must judge success by the returned bool and not by RetErr.
constexpr std::int32_t kCommandParamID = 0xFF;  // a command, not a stored value: nobody answers it

bool ReadDynamicParam(TSportSensorCore& Core, int Destination, std::int32_t ParamID, std::int32_t& IntValue,
                      float& FloatValue, std::int32_t& RetErr) {
  std::uint8_t Id[3];
  set_INT24(Id, ParamID);
  TRadarMessage Answer;
  if (!SimpleCommand(Core, RetErr, MSG_DPARAM_GET, Id, sizeof Id, WAITING_FOR_DPARAM, STD_RESPONSE_TIME_MS, &Answer,
                     Destination))
    return false;
  if (CINT24(&Answer.Data[0]) != ParamID) {
    RetErr = errDParamID;
    return false;
  }
  // Size includes the three identifier bytes, so 6 means a 3-byte integer and 8 a 5-byte float.
  // With another size, as with a wrong identifier above, both value outputs stay untouched.
  switch (Answer.Size) {
    case 6:
      // Sign extension makes the bytes of 0xFFFFFF read as -1 instead of 16777215. The conversion
      // to float is exact, because a float holds every 24-bit integer.
      IntValue = SignExtend24(CINT24(&Answer.Data[3]));
      FloatValue = static_cast<float>(IntValue);
      RetErr = dpTYPE_INTEGER;
      return true;
    case 8:
      FloatValue = CFLOAT40(&Answer.Data[3]);
      // Both outputs are filled whatever the type; 2.5 gives an IntValue of 2 and 3.5 gives 4,
      // while FloatValue keeps the fraction.
      IntValue = saturating_round(FloatValue);  // NaN 0, saturated, halves to even
      RetErr = dpTYPE_FLOAT;
      return true;
    default:
      RetErr = errDParamType;
      return false;
  }
}

// Wait false: sent with a blocking send, no answer awaited.
bool WriteDynamicParam(TSportSensorCore& Core, int Destination, std::int32_t ParamID, const std::uint8_t* Value,
                       std::uint16_t ValueBytes, bool Wait, std::int32_t& RetErr) {
  // The engine is reserved even when no answer is awaited, so another request cannot start until
  // this one has been sent.
  TCommand Command(Core, RetErr);
  if (!Command.Started()) return false;
  // No type field is sent; an integer write has Size 6 and a float write Size 8, the same sizes
  // the read tells apart.
  TRadarMessage& Tx = Command.Request(MSG_DPARAM_SET, static_cast<std::uint16_t>(3 + ValueBytes));
  // Zero is a valid address, so only a negative value keeps the TargetID set by Request.
  if (Destination >= 0) Tx.Destination = static_cast<std::uint8_t>(Destination);
  set_INT24(&Tx.Data[0], ParamID);
  for (std::uint16_t i = 0; i < ValueBytes; ++i) Tx.Data[3 + i] = Value[i];
  if (Wait) return Command.Exchange(WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
  // Inside a callback of this instance the link may not be used (its reader
  // or this thread holds the instance).
  if (Command.InCallback() || !Core.TxMessageBlocking(Tx)) {
    // This path bypasses Exchange, which would otherwise have set the error code.
    RetErr = errTxFail;
    return false;
  }
  // Success here means only that the message was sent, not that a device accepted it.
  return true;
}

bool WriteInt(TSportSensorCore& Core, int Destination, std::int32_t ParamID, std::int32_t IntValue, bool Wait,
              std::int32_t& RetErr) {
  std::uint8_t Value[3];
  // Three bytes hold signed values from -8388608 to 8388607.
  set_INT24(Value, IntValue);
  return WriteDynamicParam(Core, Destination, ParamID, Value, sizeof Value, Wait, RetErr);
}

bool WriteFloat(TSportSensorCore& Core, int Destination, std::int32_t ParamID, float FloatValue,
                std::int32_t& RetErr) {
  std::uint8_t Value[5];
  set_FLOAT40(Value, FloatValue);
  return WriteDynamicParam(Core, Destination, ParamID, Value, sizeof Value, true, RetErr);
}

}  // namespace

bool TSportSensorCore::GetDynamicParam(std::int32_t ParamID, std::int32_t& IntValue, float& FloatValue,
                                       std::int32_t& RetErr) {
  return ReadDynamicParam(*this, -1, ParamID, IntValue, FloatValue, RetErr);
}

bool TSportSensorCore::GetDeviceDynamicParam(std::int32_t DeviceID, std::int32_t ParamID, std::int32_t& IntValue,
                                             float& FloatValue, std::int32_t& RetErr) {
  return ReadDynamicParam(*this, static_cast<std::uint8_t>(DeviceID), ParamID, IntValue, FloatValue, RetErr);
}

bool TSportSensorCore::SetDynamicParamInt(std::int32_t ParamID, std::int32_t IntValue, std::int32_t& RetErr) {
  // Identifier 0xFF is sent without waiting; as nobody answers it, a wait would run out its time
  // and end in errNoAck.
  return WriteInt(*this, -1, ParamID, IntValue, ParamID != kCommandParamID, RetErr);
}

bool TSportSensorCore::SetDeviceDynamicParamInt(std::int32_t DeviceID, std::int32_t ParamID, std::int32_t IntValue,
                                                std::int32_t& RetErr) {
  return WriteInt(*this, static_cast<std::uint8_t>(DeviceID), ParamID, IntValue, true, RetErr);
}

bool TSportSensorCore::SetDynamicParamFloat(std::int32_t ParamID, float FloatValue, std::int32_t& RetErr) {
  return WriteFloat(*this, -1, ParamID, FloatValue, RetErr);
}

bool TSportSensorCore::SetDeviceDynamicParamFloat(std::int32_t DeviceID, std::int32_t ParamID, float FloatValue,
                                                  std::int32_t& RetErr) {
  return WriteFloat(*this, static_cast<std::uint8_t>(DeviceID), ParamID, FloatValue, RetErr);
}

}  // namespace sd
