/*
 * Formats a clock time as UTC text by splitting it into whole seconds for the calendar fields and
 * a millisecond remainder.
 */
#include "utc_time.h"

#include <cstdio>
#include <ctime>

namespace tools {

std::string utc_time_text(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  // Rounds down before 1970 too, so the remainder stays within 0 to 999: -1 ms gives second -1 and
  // 999 ms.
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms - static_cast<long long>(seconds) * 1000));
  return buf;
}

}  // namespace tools
