// Results the radar sends again.
//
// The radar repeats a result until it hears the acknowledgement; when that is
// late (a busy host, a stalled link) or lost, the same shot arrives twice and
// the library passes both on. A repeat is the very same record, down to the
// device's shot counter; two real shots never are. Each generation of result
// is remembered apart, since a radar may send a shot in both forms.
#pragma once

#include <cstring>
#include <mutex>
#include <optional>

#include "quellon.h"

namespace quellon_tool {

class ResultRepeats {
 public:
  // True when `r` is the last result of its generation again; otherwise
  // remembers it. Safe from the library's reader thread.
  bool repeated(const TFlightResults& r) { return check(last_, r); }
  bool repeated(const TFlightResults2& r) { return check(last2_, r); }

 private:
  template <typename Record>
  bool check(std::optional<Record>& last, const Record& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (last && std::memcmp(&*last, &r, sizeof r) == 0) return true;
    last = r;
    return false;
  }

  std::mutex mutex_;
  std::optional<TFlightResults> last_;
  std::optional<TFlightResults2> last2_;
};

}  // namespace quellon_tool
