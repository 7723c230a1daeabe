// What a user types for time, turned into instants (signed Unix
// milliseconds) in the machine's local time zone: period words (today,
// last-week, ...), calendar dates, ISO 8601 date-times and the durations of
// --last. Ranges are half-open [start, end). Every function takes today's date
// from its caller, so that all words of one command refer to the same day.
// Pure apart from the time-zone rules; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "args.h"
#include "util/local_time.h"
#include "util/result.h"

namespace dates {

using util::LocalDate;

// The first day of the span a period word names and the day after its last
// day; none for any text that is no period word. ASCII letters fold to lower
// case; nothing is trimmed.
std::optional<std::pair<LocalDate, LocalDate>> period_range(std::string_view word, LocalDate today);

// A local wall-clock time as an instant: a time shown twice takes its later
// instant, one the clocks jumped over has none.
std::optional<std::int64_t> local_to_instant(LocalDate date, int hour, int minute, int second = 0);

// The start of a local date: its midnight, or its first instant when the
// clocks jumped over midnight (0 only for a date the C library cannot place).
std::int64_t day_start_ms(LocalDate date);

// One time: a period word, a date, an RFC 3339 date-time with an offset or a
// local date-time. As an end, period words and dates name the day after.
// Errors are the messages shown to the user.
util::Result<std::int64_t, std::string> parse_time(std::string_view text, bool as_end, LocalDate today);

struct Range {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const Range&) const = default;
};

// The range of the four range options (period, then last, then from/to);
// `now_ms` is the clock read for --last. The error is an invalid-argument
// message.
util::Result<Range, std::string> resolve_range(const kelo::RangeArgs& range, LocalDate today,
                                               std::int64_t now_ms);

// The edges of report columns over [start, end): start, every local day start
// that begins a day, a Monday or a month after it and before end, then end.
util::Result<std::vector<std::int64_t>, std::string> bucket_boundaries(std::int64_t start, std::int64_t end,
                                                                       std::string_view word);

// Today's local date, from the wall clock.
LocalDate today();

}  // namespace dates
