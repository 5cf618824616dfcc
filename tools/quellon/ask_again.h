// Requests whose answer did not come within the library's limit are sent
// again a few times. On a busy host (or a radar busy with a shot) an answer
// can be late without anything being wrong; the requests this is used for
// read or set a state, so asking twice does no harm.
#pragma once

#include <cstdint>

#include "quellon.h"

namespace quellon_tool {

inline constexpr int kRequestAttempts = 3;

// `request` returns nonzero on success and sets `err` otherwise.
template <typename Request>
bool ask_again_if_unanswered(int32_t& err, Request&& request) {
  for (int attempt = 1;; ++attempt) {
    err = errZero;
    if (request() != 0) return true;
    if (err != errNoAck || attempt == kRequestAttempts) return false;
  }
}

}  // namespace quellon_tool
