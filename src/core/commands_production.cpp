// The microcontroller's 32 production information texts (31 characters each).
#include <algorithm>
#include <cstring>

#include "core/command.h"

namespace sd {

bool TSportSensorCore::GetProductionInfoString(char* Text, std::int32_t Index, std::int32_t& RetErr) {
  RetErr = errZero;
  const auto Wanted = static_cast<std::uint8_t>(Index);
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_GET_PRODUCTION_INFO, &Wanted, 1, WAITING_FOR_PRODUCTION_INFO_STRING,
                     STD_RESPONSE_TIME_MS, &Answer, ID_AVR))
    return false;
  // Bytes 1-32, the last one forced to the end mark (zeros past a short answer).
  Answer.Data[MAX_PRODUCTION_INFO_STRING_LENGTH] = 0;
  std::memcpy(Text, &Answer.Data[1], MAX_PRODUCTION_INFO_STRING_LENGTH);
  return true;
}

bool TSportSensorCore::SetProductionInfoString(std::int32_t Index, const char* Text, std::int32_t& RetErr) {
  RetErr = errZero;
  // The text and its end mark, or its first 31 characters and an end mark;
  // never more than 32 bytes of the host's text are read.
  const std::size_t n = std::min<std::size_t>(strnlen(Text, MAX_PRODUCTION_INFO_STRING_LENGTH) + 1,
                                              MAX_PRODUCTION_INFO_STRING_LENGTH);
  std::uint8_t Data[1 + MAX_PRODUCTION_INFO_STRING_LENGTH] = {};
  Data[0] = static_cast<std::uint8_t>(Index);
  std::memcpy(&Data[1], Text, n);
  Data[MAX_PRODUCTION_INFO_STRING_LENGTH] = 0;
  return SimpleCommand(*this, RetErr, MSG_SET_PRODUCTION_INFO, Data, static_cast<std::uint16_t>(n + 1),
                       WAITING_FOR_ACK, STD_RESPONSE_TIME_MS, nullptr, ID_AVR);
}

}  // namespace sd
