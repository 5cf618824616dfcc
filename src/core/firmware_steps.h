// Steps the two firmware downloads share, run on the download's own held
// command so no other request can slip in between them.
#pragma once

#include <cstdint>

#include "core/command.h"

namespace sd::firmware {

// MSG_IAP_RESET (iapDO_RESET) to Destination; the boot manager's sign-on
// completes it.
bool ResetTillBootManager(TCommand& Command, std::uint8_t Destination, std::int32_t WaitTimeMs);

// MSG_BOOT_MAN_PROG_REQUEST: the image size (INT24) and the information text
// (at most MaxFirmwareInfoLength characters, without its end mark).
bool RequestProgramming(TCommand& Command, std::uint8_t Destination, std::int32_t Size, const char* Info,
                        std::int32_t WaitTimeMs);

// Passes an answer of the download to the host's message callback.
void PassToHost(TSportSensorCore& Core, const TRadarMessage& Message);

}  // namespace sd::firmware
