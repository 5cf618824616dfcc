// Flight model coefficients (drag, lift, turn), in thousandths on the wire.
#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {

// Both directions use MSG_MODEL_COEF with three 16-bit values in the order Drag, Lift, Turn, an
// order the setter and the getter must share. The setter multiplies by 1000 and compares the echo
// with what it sent; the getter sends no data and divides by 1000.
bool TSportSensorCore::SetModelCoef(const TModelCoef& ModelCoef, std::int32_t& RetErr) {
  const std::int32_t Sent[3] = {scaled_to_int(ModelCoef.Drag, 1000.0f), scaled_to_int(ModelCoef.Lift, 1000.0f),
                                scaled_to_int(ModelCoef.Turn, 1000.0f)};
  std::uint8_t Data[6];
  for (int i = 0; i < 3; ++i) set_INT16(&Data[2 * i], Sent[i]);
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_MODEL_COEF, Data, sizeof Data, WAITING_FOR_MODEL_COEF, STD_RESPONSE_TIME_MS,
                     &Answer))
    return false;
  for (int i = 0; i < 3; ++i) {
    // A coefficient of 33.0 becomes 33000, reads back as -32536 and is therefore reported as not
    // set.
    if (SignExtend16(CINT16(&Answer.Data[2 * i])) != Sent[i]) {
      RetErr = errParamNotSet;
      return false;
    }
  }
  return true;
}

// ModelCoef stays untouched if the exchange fails. Negative values survive through the sign
// extension: FF 06 is -250, which gives -0.25.
bool TSportSensorCore::GetModelCoef(TModelCoef& ModelCoef, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_MODEL_COEF, nullptr, 0, WAITING_FOR_MODEL_COEF, STD_RESPONSE_TIME_MS,
                     &Answer))
    return false;
  ModelCoef.Drag = static_cast<float>(SignExtend16(CINT16(&Answer.Data[0]))) / 1000.0f;
  ModelCoef.Lift = static_cast<float>(SignExtend16(CINT16(&Answer.Data[2]))) / 1000.0f;
  ModelCoef.Turn = static_cast<float>(SignExtend16(CINT16(&Answer.Data[4]))) / 1000.0f;
  return true;
}

}  // namespace sd
