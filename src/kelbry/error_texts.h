// Error codes of the legacy library and their texts.
#pragma once

#include <cstdint>

namespace sd::kelbry {

enum ErrorCode : std::int32_t {
  errDefault = 0,
  errBusy = 1,
  errTxFail = 2,
  errNoAck = 3,
  errMismatch = 4,
  errPortNotSupported = 5,
  errPortNotOpen = 6,
  errAbort = 7,
  errRxSize = 8,
};

// Text of any code; "Undefined Error" for codes without one. Never null.
const char* error_text(std::int32_t code);

// A command's error out-parameter: written only on failure, and only when the
// host passed one.
class RetErr {
 public:
  explicit RetErr(std::int32_t* target) : target_(target) {}
  // Writes `code` and returns false, so commands can `return err.fail(...)`.
  bool fail(std::int32_t code) const {
    if (target_ != nullptr) *target_ = code;
    return false;
  }

 private:
  std::int32_t* target_;
};

}  // namespace sd::kelbry
