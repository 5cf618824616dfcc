/*
 * Maps an error code to a fixed text by array index, with the last entry standing in for codes out
 * of range.
 */
#include "quellon/error_texts.h"

#include "quellon.h"

namespace sd::quellon {
namespace {

// The position is the code, so the order must follow the numbering; an entry left out at the end
// would be a null pointer.
constexpr const char* ErrorStrings[errTotal + 1] = {
    "Default error.",
    "Comms busy, eg waiting for ack.",
    "Comms message transmit failure.",
    "Comms message not acknowledged.",
    "Parameter(s) mismatch.",
    "Comms port not supported.",
    "Comms port could not be opened.",
    "Command aborted.",
    "Rx data size incorrect.",
    "Incorrect dynamic parameter ID.",
    "Dynamic parameter type unknown.",
    "Failed to load \"SiUSBXp.dll\".",
    "Device ID error.",
    "Undefined error.",
};

}  // namespace

const char* ErrorTextOf(std::int32_t ErrorNo) {
  return ErrorNo >= 0 && ErrorNo < errTotal ? ErrorStrings[ErrorNo] : ErrorStrings[errTotal];
}

}  // namespace sd::quellon
