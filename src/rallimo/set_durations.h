// Timestamps of the packet header (7 bytes, each 'A' + value: century, year,
// month, day, hour, minute, second) and the set durations made from them.
#pragma once

#include <cstdint>
#include <optional>

namespace Ostrel::Tennis {

// Days since 1 January 1601 of a date in the proleptic Gregorian calendar.
std::int64_t days_since_1601(int year, int month, int day);

// Seconds since 1601-01-01 00:00:00, or nothing when the bytes do not form a
// valid date and time (years 1601 to 30827, as the Windows calendar allows).
// The bytes must all be 'A' or above.
std::optional<std::int64_t> timestamp_seconds(const std::uint8_t* bytes);

// True when every byte of the timestamp is 'A' or above.
bool timestamp_present(const std::uint8_t* bytes);

// Hours (at most 23), minutes and seconds from start to end; all 0 when the
// end lies before the start.
void duration_parts(std::int64_t seconds, std::uint8_t out[3]);

}  // namespace Ostrel::Tennis
