/*
 * Turns the dates, times, period words and durations typed on a command line into millisecond
 * instants, and cuts a range into report buckets. Ranges are half open: the end is the first
 * instant that no longer belongs. resolve_range picks which arguments count and sends each bound
 * through parse_time, which tries period words, then plain dates, then date-times. Calendar steps
 * are made on local dates and converted to instants afterwards, so days of 23 or 25 hours keep
 * their true bounds. Bad input comes back as an error text or an empty optional.
 */
#include "dates.h"

#include <array>

#include <fmt/format.h>

#include "activity/clock.h"
#include "util/unicode.h"

namespace dates {

namespace {

using util::Weekday;

constexpr std::string_view kExpected =
    "a date (2026-09-01), an ISO 8601 date-time (2026-09-01T09:00, local unless it has an offset), today, "
    "yesterday, a weekday (monday), this-week, last-week, this-month or last-month";

std::string general_error(std::string_view text) {
  return fmt::format("expected {}, not \"{}\"", kExpected, text);
}

LocalDate first_of_month(LocalDate d) { return {d.year, d.month, 1}; }

// Counts months from year 0, so a step across a year end needs no special case: January 2026 less
// one is 24311, which gives year 2025 and month 12. The day is kept unchecked, so callers pass the
// first of a month.
LocalDate add_months(LocalDate d, int months) {
  int index = d.year * 12 + (d.month - 1) + months;
  return {index / 12, index % 12 + 1, d.day};
}

// Relies on Weekday counting from Monday as 0, the same order as the names below.
LocalDate monday_of(LocalDate d) { return util::add_days(d, -static_cast<int>(util::weekday_of(d))); }

std::optional<Weekday> weekday_word(std::string_view w) {
  static constexpr std::array<std::string_view, 7> kNames{"monday", "tuesday",  "wednesday", "thursday",
                                                          "friday", "saturday", "sunday"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Accepts the full name or its first three letters. The word must already be in lower case,
    // which period_range sees to.
    if (w == kNames[i] || w == kNames[i].substr(0, 3)) return static_cast<Weekday>(i);
  }
  return std::nullopt;
}

// Reads exactly `len` ASCII digits at `at`.
std::optional<int> digits(std::string_view s, std::size_t at, std::size_t len) {
  if (at + len > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = at; i < at + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// A wall-clock reading as typed. Without offset_s it means local time; an offset of 0 means UTC
// and is not the same as none.
struct DateTime {
  LocalDate date;
  int hour = 0, minute = 0, second = 0;
  std::int64_t millis = 0;
  bool finer_than_ms = false;
  std::optional<std::int64_t> offset_s;  // present for an RFC 3339 time
};

// "YYYY-MM-DDTHH:MM", "YYYY-MM-DDTHH:MM:SS[.fff...]" or the latter with "Z"
// or "+HH:MM"/"-HH:MM" after it; none for anything else.
std::optional<DateTime> read_date_time(std::string_view s) {
  // The length is tested first, so the fixed positions read after it exist.
  if (s.size() < 16 || s[10] != 'T' || s[13] != ':') return std::nullopt;
  auto date = util::parse_date(s.substr(0, 10));
  auto hour = digits(s, 11, 2), minute = digits(s, 14, 2);
  if (!date || !hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  DateTime dt;
  dt.date = *date;
  dt.hour = *hour;
  dt.minute = *minute;
  std::size_t i = 16;
  if (i == s.size()) return dt;
  // Only seconds may follow the minutes, so an offset needs them: 2026-09-01T09:00Z is refused and
  // 2026-09-01T09:00:00Z accepted.
  if (s[i] != ':') return std::nullopt;
  auto second = digits(s, i + 1, 2);
  if (!second || *second > 59) return std::nullopt;
  dt.second = *second;
  i += 3;
  if (i < s.size() && s[i] == '.') {
    std::size_t n = 0;
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++n) {
      // Three digits make the milliseconds; later ones matter only when not zero. So .1230 is 123
      // ms exactly, while .1234 sets finer_than_ms.
      if (n < 3) {
        dt.millis = dt.millis * 10 + (s[i] - '0');
      } else if (s[i] != '0') {
        dt.finer_than_ms = true;
      }
    }
    if (n == 0) return std::nullopt;
    // Scales a short fraction up: .5 has read 5 after one digit and becomes 500.
    for (; n < 3; ++n) dt.millis *= 10;
  }
  if (i == s.size()) return dt;
  if (s[i] == 'Z' || s[i] == 'z') {
    if (i + 1 != s.size()) return std::nullopt;
    dt.offset_s = 0;
    return dt;
  }
  // The length test comes before s[i + 3], which keeps that read within the text.
  if ((s[i] != '+' && s[i] != '-') || i + 6 != s.size() || s[i + 3] != ':') return std::nullopt;
  auto oh = digits(s, i + 1, 2), om = digits(s, i + 4, 2);
  if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
  const std::int64_t offset = *oh * 3600 + *om * 60;
  dt.offset_s = s[i] == '-' ? -offset : offset;
  return dt;
}

// The start of a local day: its midnight, or the first instant of the date
// when the clocks jumped over midnight. Only a date beyond what the C library
// converts has none.
util::Result<std::int64_t, std::string> day_start_of(LocalDate date, std::string_view typed) {
  auto at = util::start_of_date(date);
  if (!at) return std::unexpected(general_error(typed));
  return *at;
}

util::Result<std::int64_t, std::string> not_before_epoch(std::int64_t ms) {
  if (ms < 0) return std::unexpected(std::string("times must be on or after 1970-01-01"));
  return ms;
}

// "90m", "12h", "7d", "+2w": the count and unit of --last in milliseconds.
std::optional<std::uint64_t> read_duration(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  std::uint64_t unit = 0;
  switch (text.back()) {
    case 'm':
      unit = 60'000;
      break;
    case 'h':
      unit = 3'600'000;
      break;
    case 'd':
      unit = 86'400'000;
      break;
    case 'w':
      unit = 604'800'000;
      break;
    default:
      return std::nullopt;
  }
  std::string_view count = text.substr(0, text.size() - 1);
  // The length check above leaves at least one character here, so front() is valid. A lone sign,
  // as in "+m", is caught by the next line.
  if (count.front() == '+') count.remove_prefix(1);
  if (count.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : count) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying whether n * 10 + d would pass the largest 64-bit value; once
    // wrapped, the result could look like a valid small count.
    if (n > (~0ULL - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  // The same guard for the unit, with zero excluded because of the division.
  if (n != 0 && unit > ~0ULL / n) return std::nullopt;
  return n * unit;
}

}  // namespace

// Returns the first date of the period and the first date after it, so yesterday ends where today
// begins. The word is matched without regard to ASCII case.
std::optional<std::pair<LocalDate, LocalDate>> period_range(std::string_view word, LocalDate today) {
  const std::string w = util::ascii_lower(word);
  if (w == "today") return std::pair{today, util::add_days(today, 1)};
  if (w == "yesterday") return std::pair{util::add_days(today, -1), today};
  if (auto day = weekday_word(w)) {
    // The most recent such day, today included. On a Wednesday (2), friday (4) gives (2 - 4 + 7) %
    // 7 = 5 days back, and wednesday gives 0.
    const int back = (static_cast<int>(util::weekday_of(today)) - static_cast<int>(*day) + 7) % 7;
    const LocalDate d = util::add_days(today, -back);
    return std::pair{d, util::add_days(d, 1)};
  }
  if (w == "this-week" || w == "week") {
    const LocalDate monday = monday_of(today);
    return std::pair{monday, util::add_days(monday, 7)};
  }
  if (w == "last-week") {
    const LocalDate monday = monday_of(today);
    return std::pair{util::add_days(monday, -7), monday};
  }
  if (w == "this-month" || w == "month") {
    const LocalDate first = first_of_month(today);
    return std::pair{first, add_months(first, 1)};
  }
  if (w == "last-month") {
    const LocalDate first = first_of_month(today);
    return std::pair{add_months(first, -1), first};
  }
  return std::nullopt;
}

// Empty for a wall time that the clocks skip or that cannot be converted; otherwise the later_ms
// of the reading found.
std::optional<std::int64_t> local_to_instant(LocalDate date, int hour, int minute, int second) {
  auto at = util::local_instant(date, hour, minute, second);
  if (!at || at->kind == util::WallTime::kSkipped) return std::nullopt;
  return at->later_ms;
}

// A date that cannot be converted yields 0, which a caller can't tell from the epoch itself.
std::int64_t day_start_ms(LocalDate date) { return util::start_of_date(date).value_or(0); }

// With as_end, a period or a plain date gives the instant after its last day, so "--to 2026-09-01"
// includes all of that day. A date-time is an exact instant and ignores as_end.
util::Result<std::int64_t, std::string> parse_time(std::string_view text, bool as_end, LocalDate today) {
  if (auto span = period_range(text, today)) {
    auto at = day_start_of(as_end ? span->second : span->first, text);
    if (!at) return at;
    return not_before_epoch(*at);
  }
  if (auto date = util::parse_date(text)) {
    auto at = day_start_of(as_end ? util::add_days(*date, 1) : *date, text);
    if (!at) return at;
    return not_before_epoch(*at);
  }
  if (text.find('T') == std::string_view::npos) return std::unexpected(general_error(text));
  auto dt = read_date_time(text);
  if (!dt) return std::unexpected(general_error(text));
  std::int64_t ms = 0;
  if (dt->offset_s) {
    const std::int64_t wall_s =
        util::days_from_epoch(dt->date) * 86'400 + dt->hour * 3600 + dt->minute * 60 + dt->second;
    // An offset ahead of UTC is subtracted: 09:00:00+02:00 is 07:00 UTC. This path doesn't depend
    // on the local time zone.
    ms = (wall_s - *dt->offset_s) * 1000 + dt->millis;
  } else {
    auto at = local_to_instant(dt->date, dt->hour, dt->minute, dt->second);
    if (!at) return std::unexpected(fmt::format("{} does not exist in local time", text));
    ms = *at + dt->millis;
  }
  if (dt->finer_than_ms) return std::unexpected(general_error(text));
  return not_before_epoch(ms);
}

// A period takes precedence over --last, and --last over --from and --to; the arguments passed
// over are not even parsed.
util::Result<Range, std::string> resolve_range(const kelo::RangeArgs& range, LocalDate today,
                                               std::int64_t now_ms) {
  Range r;
  if (range.period) {
    if (!period_range(*range.period, today))
      return std::unexpected(fmt::format("unknown period \"{}\"", *range.period));
    auto start = parse_time(*range.period, false, today);
    if (!start) return std::unexpected(start.error());
    auto end = parse_time(*range.period, true, today);
    if (!end) return std::unexpected(end.error());
    r = {*start, *end};
  } else if (!range.last) {
    const std::string from = range.from.value_or("today");
    auto start = parse_time(from, false, today);
    if (!start) return std::unexpected(start.error());
    // Without --to, the range ends where --from's own day or period ends, so "--from yesterday"
    // covers yesterday alone.
    auto end = parse_time(range.to ? *range.to : from, true, today);
    if (!end) return std::unexpected(end.error());
    r = {*start, *end};
  } else {
    auto duration = read_duration(*range.last);
    if (!duration)
      return std::unexpected(
          fmt::format("expected a duration such as 90m, 12h, 7d or 2w, not \"{}\"", *range.last));
    const std::uint64_t now = now_ms > 0 ? static_cast<std::uint64_t>(now_ms) : 0;
    // A duration reaching back before 1970 is cut off at the epoch. The comparison also keeps the
    // unsigned subtraction from wrapping.
    r.start = *duration > now ? 0 : static_cast<std::int64_t>(now - *duration);
    // The end is exclusive, so one more millisecond takes in the present one.
    r.end = now_ms + 1;
  }
  if (r.end <= r.start) return std::unexpected(std::string("--to must be after --from"));
  return r;
}

// The edges of consecutive buckets, both ends included, so n edges bound n - 1 buckets. The first
// and last bucket may be partial: by week from Wednesday 2026-09-02 to Wednesday 2026-09-16, the
// inner edges are Mondays the 7th and 14th.
util::Result<std::vector<std::int64_t>, std::string> bucket_boundaries(std::int64_t start, std::int64_t end,
                                                                       std::string_view word) {
  const auto step = kelo::value_of<kelo::ReportPeriod>(word, kelo::kReportPeriodWords);
  if (!step)
    return std::unexpected(fmt::format("unknown period \"{}\"; use day, week, month or total", word));
  if (*step == kelo::ReportPeriod::Total) return std::vector<std::int64_t>{start, end};
  auto first = util::local_date(start);
  if (!first) return std::unexpected(std::string("bad date"));
  LocalDate date = *first;
  // Moves back to the start of the week or month so that each later step lands on a calendar
  // boundary. This date itself is not made an edge; start is.
  if (*step == kelo::ReportPeriod::Week) date = monday_of(date);
  if (*step == kelo::ReportPeriod::Month) date = first_of_month(date);
  std::vector<std::int64_t> edges{start};
  for (;;) {
    date = *step == kelo::ReportPeriod::Day    ? util::add_days(date, 1)
           : *step == kelo::ReportPeriod::Week ? util::add_days(date, 7)
                                               : add_months(date, 1);
    auto day_start = util::start_of_date(date);
    if (!day_start) return std::unexpected(std::string("bad date"));
    // A boundary equal to the end is left out here, since the end is appended below and would
    // otherwise close an empty bucket.
    if (*day_start >= end) break;
    edges.push_back(*day_start);
  }
  edges.push_back(end);
  return edges;
}

LocalDate today() { return util::local_date(activity::now_ms()).value_or(LocalDate{}); }

}  // namespace dates
