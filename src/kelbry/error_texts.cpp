/*
 * Maps error codes to constant strings with one switch; a number outside the enum, such as 9 or
 * -1, takes the default branch.
 */
#include "kelbry/error_texts.h"

namespace sd::kelbry {

const char* error_text(std::int32_t code) {
  switch (code) {
    // Zero is a failure code too, so success shows only in a command's return value.
    case errDefault: return "Default Error";
    case errBusy: return "Comms busy, eg waiting for ack";
    case errTxFail: return "Comms message transmit failure";
    case errNoAck: return "Comms message not acknowledged";
    case errMismatch: return "Parameter(s) mismatch on kbry";
    case errPortNotSupported: return "Comms port not supported";
    case errPortNotOpen: return "Comms port could not be opened";
    case errAbort: return "Command Aborted";
    case errRxSize: return "Rx Data Size Incorrect";
    default: return "Undefined Error";
  }
}

}  // namespace sd::kelbry
