// Reprocessing: the device runs its last recording again as a simulation and
// reports the shot like any other.
#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {

bool TSportSensorCore::Reprocess(std::int32_t SimFlags, std::int32_t& RetErr) {
  TCommand Command(*this, RetErr);
  if (!Command.Started()) return false;
  ClearResults();  // the coming shot replaces the last one
  const bool Baseball = SportMode.load() == smBASEBALL;
  TRadarMessage& Tx = Command.Request(MSG_SIM, Baseball ? 5 : 2);
  Tx.Data[0] = 1;
  Tx.Data[1] = static_cast<std::uint8_t>((SimFlags & 0xFF) | SIM_BIT_SIM);
  if (Baseball) set_INT24(&Tx.Data[2], 0);  // no auto-arm time
  return Command.Exchange(WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
}

}  // namespace sd
