// Boot manager commands: reset a unit into its boot manager, keep the boot
// manager in charge, or have it load the application; and the steps the
// firmware downloads share.
#include <cstring>
#include <mutex>

#include "core/firmware_steps.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace firmware {

// Requests take one of two paths here. The functions in the firmware namespace work on a TCommand
// their caller already holds, so several requests can follow one another without the engine being
// released in between, while the members further down take the engine for a single request. Both
// paths end in an Exchange, which waits for the answer belonging to its state. Among the local
// helpers a negative destination stands for TargetID.
bool ResetTillBootManager(TCommand& Command, std::uint8_t Destination, std::int32_t WaitTimeMs) {
  TRadarMessage& Tx = Command.Request(MSG_IAP_RESET, 1);
  Tx.Destination = Destination;
  Tx.Data[0] = iapDO_RESET;
  return Command.Exchange(WAITING_FOR_BOOT_MANAGER, WaitTimeMs);
}

bool RequestProgramming(TCommand& Command, std::uint8_t Destination, std::int32_t Size, const char* Info,
                        std::int32_t WaitTimeMs) {
  // Info may be null, and it is cut at MaxFirmwareInfoLength. No terminating zero is sent, since
  // the message size gives the length: a text of 5 characters makes a Size of 8, 3 bytes for the
  // image size and 5 for the text.
  const std::size_t InfoLength = Info != nullptr ? strnlen(Info, MaxFirmwareInfoLength) : 0;
  TRadarMessage& Tx = Command.Request(MSG_BOOT_MAN_PROG_REQUEST, static_cast<std::uint16_t>(3 + InfoLength));
  Tx.Destination = Destination;
  set_INT24(&Tx.Data[0], Size);
  if (InfoLength > 0) std::memcpy(&Tx.Data[3], Info, InfoLength);
  return Command.Exchange(WAITING_FOR_PROG_REQUEST_ACK, WaitTimeMs);
}

void PassToHost(TSportSensorCore& Core, const TRadarMessage& Message) {
  // The lock is held while the callback runs. Because the mutex is recursive, a callback that
  // takes CritSec again on this thread does not deadlock.
  std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
  if (Core.FOnMessage != nullptr) Core.FOnMessage(&Message, Core.FTag);
}

}  // namespace firmware

namespace {

bool ResetTill(TSportSensorCore& Core, int Destination, std::int32_t& RetErr) {
  TCommand Command(Core, RetErr);
  if (!Command.Started()) return false;
  std::int32_t WaitTimeMs = 0;
  {
    // The limit is copied out in its own scope so that CritSec is free again before Exchange
    // waits; the answer is copied under that lock.
    std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
    WaitTimeMs = Core.FirmwareLimits.BootManagerWaitMs;
  }
  // ResetTillBootManager overwrites the Destination that Request filled in, so a negative value
  // must be resolved to TargetID here.
  const auto To = static_cast<std::uint8_t>(Destination >= 0 ? Destination : Core.TargetID.load());
  return firmware::ResetTillBootManager(Command, To, WaitTimeMs);
}

bool BootManagerCommand(TSportSensorCore& Core, std::uint8_t MsgType, std::int32_t State, int Destination,
                        std::int32_t& RetErr) {
  const std::uint8_t Zero = 0;
  return SimpleCommand(Core, RetErr, MsgType, &Zero, 1, State, STD_RESPONSE_TIME_MS, nullptr, Destination);
}

}  // namespace

bool TSportSensorCore::ResetTillBootMan(std::int32_t& RetErr) { return ResetTill(*this, -1, RetErr); }

bool TSportSensorCore::ResetDeviceTillBootMan(std::int32_t DeviceID, std::int32_t& RetErr) {
  // The cast keeps the value within 0 to 255, so a DeviceID of -1 addresses 255 and is not taken
  // for the TargetID default.
  return ResetTill(*this, static_cast<std::uint8_t>(DeviceID), RetErr);
}

bool TSportSensorCore::BootManForceHold(std::int32_t& RetErr) {
  return BootManagerCommand(*this, MSG_BOOT_MAN_FORCE_HOLD, WAITING_FOR_FORCE_HOLD, -1, RetErr);
}

bool TSportSensorCore::DeviceBootManForceHold(std::int32_t DeviceID, std::int32_t& RetErr) {
  return BootManagerCommand(*this, MSG_BOOT_MAN_FORCE_HOLD, WAITING_FOR_FORCE_HOLD,
                            static_cast<std::uint8_t>(DeviceID), RetErr);
}

bool TSportSensorCore::BootManForceLoad(std::int32_t& RetErr) {
  return BootManagerCommand(*this, MSG_BOOT_MAN_FORCE_LOAD, WAITING_FOR_FORCE_LOAD, -1, RetErr);
}

bool TSportSensorCore::DeviceBootManForceLoad(std::int32_t DeviceID, std::int32_t& RetErr) {
  return BootManagerCommand(*this, MSG_BOOT_MAN_FORCE_LOAD, WAITING_FOR_FORCE_LOAD,
                            static_cast<std::uint8_t>(DeviceID), RetErr);
}

bool TSportSensorCore::ActiveTransportIsTcp() {
  // One lock covers both pointer reads. Without the null test, two null pointers would compare
  // equal and report TCP with no transport active.
  std::lock_guard<std::mutex> comms(CommsMutex);
  return SportDevice != nullptr && SportDevice == TCPSportDevice.get();
}

}  // namespace sd
