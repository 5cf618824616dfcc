// Building the progress reports that decoders hand back to their caller.
#pragma once

#include <cstdint>

#include "core/decode/decoders.h"

namespace sd {

inline void ProgressText(TDecodeProgress& p, const char* text) {
  AssignText(p.Text, MAX_STATUS_TXT, text);
  p.HasText = true;
}
inline void ProgressCurrent(TDecodeProgress& p, std::int32_t current) {
  p.Current = current;
  p.HasCurrent = true;
}
inline void ProgressTotal(TDecodeProgress& p, std::int32_t total) {
  p.Total = total;
  p.HasTotal = true;
}

}  // namespace sd
