/*
 * Converts between Unix milliseconds, local wall-clock times and calendar dates. Pure day
 * arithmetic counts days from 1970-01-01 and needs no time zone, while everything zone-dependent
 * gets its offset from localtime_r through one range-checked helper. Going from a wall time back
 * to an instant has no direct formula here, so candidate offsets are tried and each result is
 * converted back to confirm it. Day starts build on that search, and a failure at any step travels
 * up as an empty optional.
 */
#include "util/local_time.h"

#include <fmt/format.h>

#include <ctime>
#include <set>

namespace util {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
// Wall times further out than this (about 31 million years) are refused, so
// that seconds times 1000 can never overflow.
constexpr std::int64_t kMaxAbsSeconds = 1'000'000'000'000'000;

// C++ division truncates toward zero, which would put times before 1970 in the wrong unit. Here -1
// ms gives second -1, not 0. The step down happens only when there is a remainder and the signs
// differ.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Both the range check and a failing localtime_r, as when the year does not fit tm_year, end in
// nullopt.
std::optional<std::tm> local_tm(std::int64_t seconds) {
  if (seconds > kMaxAbsSeconds || seconds < -kMaxAbsSeconds) return std::nullopt;
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return tm;
}

// The local wall clock at `seconds`, written as seconds since 1970-01-01
// 00:00 of that wall clock.
std::optional<std::int64_t> wall_seconds(std::int64_t seconds) {
  const auto tm = local_tm(seconds);
  if (!tm) return std::nullopt;
  return seconds + tm->tm_gmtoff;
}

}  // namespace

std::int64_t days_from_epoch(LocalDate date) {
  // Days-from-civil over the proleptic Gregorian calendar, in 400-year eras.
  const std::int64_t y = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = date.month;
  // Years are counted from March, so the leap day falls last and cannot shift the other months.
  // March 1 gives 0 and January 1 gives (153 * 10 + 2) / 5 = 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, and 146097 the days in 400 years.
  return era * 146097 + doe - 719468;
}

LocalDate date_from_days(std::int64_t days_since_epoch) {
  const std::int64_t z = days_since_epoch + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399; without the final term it would reach 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return LocalDate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

LocalDate add_days(LocalDate date, std::int64_t days) { return date_from_days(days_from_epoch(date) + days); }

Weekday weekday_of(LocalDate date) {
  // 1970-01-01 was a Thursday.
  const std::int64_t d = days_from_epoch(date) + 3;
  // The floored remainder stays in 0 to 6 before the epoch too: day -4 gives d = -1 and so 6,
  // Sunday.
  return static_cast<Weekday>(d - floor_div(d, 7) * 7);
}

std::int64_t days_from_year_one(LocalDate date) { return days_from_epoch(date) + 719162; }

bool is_valid_date(LocalDate date) {
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  // The month check above must come first, as the month indexes the table.
  const int max = date.month == 2 && leap ? 29 : kDays[date.month - 1];
  return date.day <= max;
}

std::optional<LocalDateTime> local_date_time(std::int64_t ms) {
  const auto tm = local_tm(floor_div(ms, 1000));
  if (!tm) return std::nullopt;
  LocalDateTime out;
  out.date = LocalDate{tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday};
  out.hour = tm->tm_hour;
  out.minute = tm->tm_min;
  out.second = tm->tm_sec;
  // tm_wday counts from Sunday as 0, so Sunday becomes 6 and Monday 0.
  out.weekday = static_cast<Weekday>((tm->tm_wday + 6) % 7);
  out.utc_offset_s = tm->tm_gmtoff;
  return out;
}

std::optional<LocalDate> local_date(std::int64_t ms) {
  const auto dt = local_date_time(ms);
  if (!dt) return std::nullopt;
  return dt->date;
}

std::optional<LocalInstant> local_instant(LocalDate date, int hour, int minute, int second) {
  if (!is_valid_date(date) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59) {
    return std::nullopt;
  }
  // Thirty million years are about 9.5e14 seconds, which keeps the probes below within
  // kMaxAbsSeconds.
  if (date.year > 30'000'000 || date.year < -30'000'000) return std::nullopt;
  const std::int64_t wall = days_from_epoch(date) * kDaySeconds + hour * 3600 + minute * 60 + second;

  // Every offset in force within a day either side can place the wall time;
  // keep the instants whose own offset agrees.
  std::set<std::int64_t> offsets;
  // For 02:30 in Berlin on 2024-10-27 the probes find +3600 and +7200. Both candidates read 02:30
  // when converted back, so the time is repeated. On 2024-03-31 the same offsets lead to 03:30 and
  // 01:30, so neither is kept and the time counts as skipped.
  for (const std::int64_t probe : {wall - kDaySeconds, wall, wall + kDaySeconds}) {
    const auto tm = local_tm(probe);
    if (!tm) return std::nullopt;
    offsets.insert(tm->tm_gmtoff);
  }
  std::set<std::int64_t> instants;
  for (const std::int64_t offset : offsets) {
    const std::int64_t t = wall - offset;
    const auto w = wall_seconds(t);
    if (!w) return std::nullopt;
    if (*w == wall) instants.insert(t);
  }
  if (instants.size() == 1) {
    const std::int64_t t = *instants.begin() * 1000;
    return LocalInstant{WallTime::kUnique, t, t};
  }
  if (instants.size() > 1) {
    return LocalInstant{WallTime::kRepeated, *instants.begin() * 1000, *instants.rbegin() * 1000};
  }

  // Skipped: find the first instant whose wall clock lies past `wall`. Two
  // days before, the clock was surely behind it, two days after surely past.
  std::int64_t lo = wall - 2 * kDaySeconds;  // wall clock <= wall
  std::int64_t hi = wall + 2 * kDaySeconds;  // wall clock > wall
  // Halves the four-day window until lo and hi are one second apart, about 19 steps, leaving hi as
  // the first second past the gap.
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    const auto w = wall_seconds(mid);
    if (!w) return std::nullopt;
    (*w > wall ? hi : lo) = mid;
  }
  return LocalInstant{WallTime::kSkipped, hi * 1000, hi * 1000};
}

std::optional<std::int64_t> start_of_date(LocalDate date) {
  const auto at = local_instant(date, 0, 0, 0);
  if (!at) return std::nullopt;
  // This suits all three kinds: the only midnight, the first of two, or the first instant after a
  // skipped one.
  return at->earlier_ms;
}

std::optional<std::int64_t> local_day_start(std::int64_t ms) {
  const auto date = local_date(ms);
  if (!date) return std::nullopt;
  return start_of_date(*date);
}

std::optional<std::int64_t> next_local_day_start(std::int64_t ms) {
  const auto date = local_date(ms);
  if (!date) return std::nullopt;
  // Steps by calendar date instead of adding 24 hours, because a day with a clock change may last
  // 23 or 25.
  const auto at = local_instant(add_days(*date, 1), 0, 0, 0);
  if (!at) return std::nullopt;
  // Where the clocks were turned back over midnight, an instant in the
  // repeated hour before it ends its day at the second midnight.
  return at->earlier_ms > ms ? at->earlier_ms : at->later_ms;
}

std::string format_date(LocalDate date) {
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

std::string format_hhmm(int hour, int minute) { return fmt::format("{:02}:{:02}", hour, minute); }

std::string format_hhmm(int minute_of_day) { return format_hhmm(minute_of_day / 60, minute_of_day % 60); }

std::optional<LocalDate> parse_date(std::string_view text) {
  // The length is tested first, so the fixed positions read here and below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](std::size_t from, std::size_t len) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d) return std::nullopt;
  const LocalDate date{*y, *m, *d};
  if (!is_valid_date(date)) return std::nullopt;
  return date;
}

}  // namespace util
