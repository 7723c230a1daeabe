// Calendar helpers in the system's local time zone (the TZ rules that
// localtime_r reads), for local days, tracking hours, report buckets and the
// dates in file names. Instants are signed Unix milliseconds. Safe on any
// thread; a test that changes TZ calls tzset() before using them.
//
// Day starts: a local day starts at its midnight, or, when that midnight was
// skipped by a clock change, at the first instant that exists on that date.
// Every function answers none when the instant or date lies outside what the
// C library can convert.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util {

struct LocalDate {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  auto operator<=>(const LocalDate&) const = default;
};

// Monday 0 to Sunday 6.
enum class Weekday { Monday = 0, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

struct LocalDateTime {
  LocalDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 60
  Weekday weekday = Weekday::Thursday;
  std::int64_t utc_offset_s = 0;  // local minus UTC, in seconds
  int minute_of_day() const { return hour * 60 + minute; }
};

std::optional<LocalDateTime> local_date_time(std::int64_t ms);
std::optional<LocalDate> local_date(std::int64_t ms);

// How a local wall time maps to instants on its date.
enum class WallTime {
  kUnique,    // exactly one instant
  kSkipped,   // never shown: the clocks jumped over it
  kRepeated,  // shown twice: the clocks were turned back over it
};

struct LocalInstant {
  WallTime kind = WallTime::kUnique;
  // kUnique: both the instant. kRepeated: the first and the second time the
  // wall time was shown. kSkipped: both the first instant after the jump.
  std::int64_t earlier_ms = 0;
  std::int64_t later_ms = 0;
};

// The instant(s) at which the local clock shows date, hour:minute:second.
// Callers choose: refuse kSkipped, or take earlier or later of kRepeated.
std::optional<LocalInstant> local_instant(LocalDate date, int hour, int minute, int second = 0);

// The start of a local date (see above); for a midnight shown twice, the first.
std::optional<std::int64_t> start_of_date(LocalDate date);
// The start of the local day holding `ms`, and of the local day after it.
std::optional<std::int64_t> local_day_start(std::int64_t ms);
std::optional<std::int64_t> next_local_day_start(std::int64_t ms);

// Proleptic Gregorian arithmetic, independent of the time zone.
std::int64_t days_from_epoch(LocalDate date);  // 1970-01-01 is 0
LocalDate date_from_days(std::int64_t days_since_epoch);
LocalDate add_days(LocalDate date, std::int64_t days);
Weekday weekday_of(LocalDate date);
// The date's number counted from 0001-01-01 (day 0).
std::int64_t days_from_year_one(LocalDate date);
bool is_valid_date(LocalDate date);

// "YYYY-MM-DD" and "HH:MM" (two-digit, zero-padded).
std::string format_date(LocalDate date);
std::string format_hhmm(int hour, int minute);
std::string format_hhmm(int minute_of_day);
// Exactly "YYYY-MM-DD" with four, two and two ASCII digits naming a real date.
std::optional<LocalDate> parse_date(std::string_view text);

}  // namespace util
