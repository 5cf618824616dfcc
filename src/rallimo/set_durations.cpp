/*
 * Turns the 7-byte set start and end times of the packet header into hours, minutes and seconds
 * for each set. The filling loop checks both timestamps for presence, converts them to seconds
 * since 1601 and splits the difference. The presence check has to come first, because the
 * conversion subtracts 'A' from every byte. A missing timestamp costs only its own set the
 * duration, while an impossible date ends the loop.
 */
#include "rallimo/set_durations.h"

#include "rallimo/scorer.h"

namespace Ostrel::Tennis {
namespace {

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::int64_t days_since_1601(int year, int month, int day) {
  // Count from 1 March so that the leap day falls at the end of a year.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t m = month > 2 ? month - 3 : month + 9;
  // Five months from March take 153 days (31, 30, 31, 30, 31), so the division gives the days
  // before month m: 0 for March, 31 for April, 61 for May.
  const std::int64_t day_of_year = (153 * m + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days_since_0000_03_01 = era * 146097 + day_of_era;
  constexpr std::int64_t k1601_01_01 = 584694;  // days from 0000-03-01 to 1601-01-01
  return days_since_0000_03_01 - k1601_01_01;
}

bool timestamp_present(const std::uint8_t* bytes) {
  for (int i = 0; i < 7; ++i) {
    if (bytes[i] < 'A') return false;
  }
  return true;
}

std::optional<std::int64_t> timestamp_seconds(const std::uint8_t* bytes) {
  const int year = 100 * (bytes[0] - 'A') + (bytes[1] - 'A');
  const int month = bytes[2] - 'A';
  const int day = bytes[3] - 'A';
  const int hour = bytes[4] - 'A';
  const int minute = bytes[5] - 'A';
  const int second = bytes[6] - 'A';
  // The month is checked before the day because days_in_month indexes its table with month - 1.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return days_since_1601(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

void duration_parts(std::int64_t seconds, std::uint8_t out[3]) {
  if (seconds < 0) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const std::int64_t hours = seconds / 3600;
  // Only the hours are capped: 49:10:05 becomes 23, 10, 5.
  out[0] = static_cast<std::uint8_t>(hours > 23 ? 23 : hours);
  out[1] = static_cast<std::uint8_t>((seconds % 3600) / 60);
  out[2] = static_cast<std::uint8_t>(seconds % 60);
}

void TScorerImpl::fill_set_durations() {
  const int sets = record.setNumber < kMaxSets ? record.setNumber : kMaxSets;
  for (int k = 1; k <= sets; ++k) {
    const std::uint8_t* start = &header[static_cast<std::size_t>(packet::kSetStart + packet::kTimestampLength * (k - 1) - packet::kHeaderFirst)];
    const std::uint8_t* end = &header[static_cast<std::size_t>(packet::kSetEnd + packet::kTimestampLength * (k - 1) - packet::kHeaderFirst)];
    // Pointing end at start gives a difference of 0, whatever end time the header holds for this
    // set.
    if (record.matchState <= 5 && k == record.setNumber) end = start;  // the set in play lasts 0 so far
    std::uint8_t* out = record.setDuration[k - 1];
    out[0] = out[1] = out[2] = 0;
    if (!timestamp_present(start) || !timestamp_present(end)) continue;
    const auto from = timestamp_seconds(start);
    const auto to = timestamp_seconds(end);
    if (!from || !to) return;  // this and every later set keep 0
    duration_parts(*to - *from, out);
  }
}

}  // namespace Ostrel::Tennis
