// The time stamps of the tools' JSON records: UTC, ISO 8601, milliseconds.
#pragma once

#include <chrono>
#include <string>

namespace tools {

// "2026-12-21T05:16:31.123Z"
std::string utc_time_text(std::chrono::system_clock::time_point when);
inline std::string utc_now_text() { return utc_time_text(std::chrono::system_clock::now()); }

}  // namespace tools
