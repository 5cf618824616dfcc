// The spin table of the last shot, on request.
#include "core/command.h"
#include "core/decode/decoders.h"

namespace sd {

bool TSportSensorCore::GetFMSpinResult(TFMspinResult& FMspinResult, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_FMSPIN_RESULT, nullptr, 0, WAITING_FOR_FM_SPIN_RESULT, STD_RESPONSE_TIME_MS,
                     &Answer))
    return false;
  DecodeFMspinData(FMspinResult, Answer);  // the host's record only; FMSpinInfo stays as it is
  return true;
}

}  // namespace sd
