/*
 * Checks the time arguments of the command line against fixed instants: single times, the range
 * options, period words and the edges of report columns. Tests that depend on local time pin the
 * TZ variable, because the code under test uses the machine's zone, and pass a fixed today and
 * now, so no result depends on when they run. Two of the tests walk tables whose expected field
 * holds either a value or an exact error text; the active type of that variant decides which
 * branch of the loop judges the result.
 */
#include "dates.h"

#include <gtest/gtest.h>

#include <variant>

#include "kelo_test_support.h"

namespace {

using kelo_testing::ScopedEnv;
using kelo_testing::utc_ms;
using util::LocalDate;

// Has to match the parser's message letter for letter, since the whole string is compared; a
// change to the wording there must be made here too.
constexpr const char* kGeneral =
    "a date (2026-09-01), an ISO 8601 date-time (2026-09-01T09:00, local unless it has an offset), today, "
    "yesterday, a weekday (monday), this-week, last-week, this-month or last-month";

// Repeats the typed text as it is, blanks included: for " today" the message ends in not " today",
// so a parser that trimmed its input first would fail the comparison.
std::string general(const std::string& typed) {
  return std::string("expected ") + kGeneral + ", not \"" + typed + "\"";
}

// A Wednesday.
constexpr LocalDate kToday{2026, 9, 2};

struct TimeCase {
  const char* text;
  // Makes a difference for words and dates, not for date-times: 2026-09-01T09:00 appears below
  // with both values and gives 07:00 UTC each time.
  bool as_end;
  std::variant<std::int64_t, std::string> expected;  // instant or message
};

TEST(DatesParseTime, ReadsWordsDatesAndDateTimesInBerlin) {
  // Berlin is two hours ahead of UTC in early September, so local midnight of the 2nd is 22:00 UTC
  // on the 1st. The variable must stay set while parse_time runs, so this object lives to the end
  // of the test.
  ScopedEnv tz("TZ", "Europe/Berlin");
  // Counted from Wednesday 2 September, thursday is six days back, 27 August, and last-week runs
  // from Monday 24 August up to Monday the 31st. The fraction .1230 reads as 123 ms, while .1234,
  // which whole milliseconds cannot hold, is refused.
  const TimeCase cases[] = {
      {"today", false, utc_ms(2026, 9, 1, 22)},
      {"today", true, utc_ms(2026, 9, 2, 22)},
      {"TODAY", false, utc_ms(2026, 9, 1, 22)},
      {"yesterday", false, utc_ms(2026, 8, 31, 22)},
      {"Mon", false, utc_ms(2026, 8, 30, 22)},
      {"wednesday", false, utc_ms(2026, 9, 1, 22)},
      {"thursday", false, utc_ms(2026, 8, 26, 22)},
      {"Last-Week", false, utc_ms(2026, 8, 23, 22)},
      {"last-week", true, utc_ms(2026, 8, 30, 22)},
      {"week", true, utc_ms(2026, 9, 6, 22)},
      {"this-month", false, utc_ms(2026, 8, 31, 22)},
      {"month", true, utc_ms(2026, 9, 30, 22)},
      {"last-month", false, utc_ms(2026, 7, 31, 22)},
      {"2026-09-01", false, utc_ms(2026, 8, 31, 22)},
      {"2026-09-30", true, utc_ms(2026, 9, 30, 22)},
      {"2026-09-01T09:00", false, utc_ms(2026, 9, 1, 7)},
      {"2026-09-01T09:00", true, utc_ms(2026, 9, 1, 7)},
      {"2026-09-01T09:00:00Z", false, utc_ms(2026, 9, 1, 9)},
      {"2026-09-01T09:00:00+02:00", false, utc_ms(2026, 9, 1, 7)},
      {"2026-09-01T09:00:00-05:30", false, utc_ms(2026, 9, 1, 14, 30)},
      {"2026-09-01T09:00:00.123", false, utc_ms(2026, 9, 1, 7) + 123},
      {"2026-09-01T09:00:00.1230", false, utc_ms(2026, 9, 1, 7) + 123},
      {"2026-09-01T09:00:00.5Z", false, utc_ms(2026, 9, 1, 9) + 500},
      // The clocks go back on 25 October: 02:30 shows twice, the later counts.
      {"2026-10-25T02:30", false, utc_ms(2026, 10, 25, 1, 30)},
      {"2026-03-29T02:30", false, std::string("2026-03-29T02:30 does not exist in local time")},
      {"2026-09-01T09:00:00.1234", false, general("2026-09-01T09:00:00.1234")},
      {"2026-09-01T09:00+02:00", false, general("2026-09-01T09:00+02:00")},
      {"2026-09-01T9:00", false, general("2026-09-01T9:00")},
      {"2026-02-30T09:00", false, general("2026-02-30T09:00")},
      {"2026-09-01 09:00", false, general("2026-09-01 09:00")},
      {" today", false, general(" today")},
      {"tues", false, general("tues")},
      {"", false, general("")},
      {"1969-12-31", false, std::string("times must be on or after 1970-01-01")},
      // East of UTC the first local midnight lies before the epoch.
      {"1970-01-01", false, std::string("times must be on or after 1970-01-01")},
      {"1969-12-31T23:59:59Z", false, std::string("times must be on or after 1970-01-01")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = dates::parse_time(c.text, c.as_end, kToday);
    if (const auto* ms = std::get_if<std::int64_t>(&c.expected)) {
      // A failed ASSERT leaves the whole test, so the next line never dereferences an error; the
      // cases after the failed one are then not run.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *ms);
    } else {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error(), std::get<std::string>(c.expected));
    }
  }
}

TEST(DatesParseTime, OffsetInstantsIgnoreTheLocalZone) {
  // New York and Tokyo lie on opposite sides of UTC, so a Z that was read as local time would
  // shift the result in both.
  for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
    ScopedEnv tz("TZ", zone);
    EXPECT_EQ(dates::parse_time("2026-09-01T09:00:00Z", false, kToday).value(), utc_ms(2026, 9, 1, 9))
        << zone;
  }
}

// A local day starts at its first instant everywhere, also where the clocks
// jump over midnight (Santiago, Havana, Sao Paulo before 2019), at half and
// quarter hours (Lord Howe, Chatham, St Johns) or not at all (Kolkata).
struct ZoneDay {
  const char* zone;
  LocalDate date;
  std::int64_t start_s;  // the day's first instant
  int length_min;        // to the next day's first instant
};

TEST(DatesDayStarts, EveryDayStartsAtItsFirstInstantInEveryZone) {
  // Worked for Santiago: midnight would fall at 04:00 UTC, but at that instant the clocks show
  // 01:00, so the day starts at 1788667200, and the next midnight, 03:00 UTC on the 7th, comes
  // 1380 minutes later. Lord Howe moves its clocks by only half an hour, hence 23 hours and 30
  // minutes.
  const ZoneDay cases[] = {
      {"America/Santiago", {2026, 9, 6}, 1788667200, 23 * 60},  // 00:00 -> 01:00
      {"America/Havana", {2026, 3, 8}, 1772946000, 23 * 60},    // 00:00 -> 01:00
      {"America/Sao_Paulo", {2018, 11, 4}, 1541300400, 23 * 60},
      {"Australia/Lord_Howe", {2026, 10, 4}, 1791034200, 23 * 60 + 30},
      {"Pacific/Chatham", {2026, 9, 27}, 1790421300, 23 * 60},
      {"Asia/Kolkata", {2026, 9, 6}, 1788633000, 24 * 60},
      {"America/St_Johns", {2026, 3, 8}, 1772940600, 23 * 60},
      {"America/Los_Angeles", {2026, 3, 8}, 1772956800, 23 * 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedEnv tz("TZ", c.zone);
    const std::int64_t start = c.start_s * 1000;
    // 23 * 60 minutes are 82,800,000 ms; a flat 24 hours would put next an hour into the following
    // day wherever the clocks jump a full hour.
    const std::int64_t next = start + c.length_min * 60'000LL;
    // Seen from the following day, yesterday has to lead back to the same first instant that today
    // gives on the day itself.
    const LocalDate after = util::add_days(c.date, 1);
    const std::string typed = util::format_date(c.date);

    EXPECT_EQ(dates::day_start_ms(c.date), start);
    EXPECT_EQ(dates::parse_time("today", false, c.date).value(), start);
    EXPECT_EQ(dates::parse_time("today", true, c.date).value(), next);
    EXPECT_EQ(dates::parse_time("yesterday", false, after).value(), start);
    EXPECT_EQ(dates::parse_time(typed, false, kToday).value(), start);

    // With from alone, the end is the same text read as an end, so the range covers just that day.
    // The clock value 0 has no effect because last is not set.
    kelo::RangeArgs from;
    from.from = typed;
    EXPECT_EQ(dates::resolve_range(from, kToday, 0).value(), (dates::Range{start, next}));
    // Twelve hours are shorter than any day in the table, so start and next are the only day
    // starts strictly inside the widened window and the result has exactly four edges.
    const std::int64_t half_day = 12 * 3'600'000LL;
    EXPECT_EQ(dates::bucket_boundaries(start - half_day, next + half_day, "day").value(),
              (std::vector<std::int64_t>{start - half_day, start, next, next + half_day}));
  }
}

struct RangeCase {
  const char* name;
  kelo::RangeArgs range;
  std::variant<dates::Range, std::string> expected;
};

TEST(DatesResolveRange, CombinesPeriodFromToAndLast) {
  ScopedEnv tz("TZ", "Europe/Berlin");
  const std::int64_t now = utc_ms(2026, 9, 2, 12);
  const dates::Range today{utc_ms(2026, 9, 1, 22), utc_ms(2026, 9, 2, 22)};
  // A null pointer leaves its option unset, which differs from an empty text: an unset end falls
  // back on the from text, an unset start on today.
  auto from_to = [](const char* f, const char* t) {
    kelo::RangeArgs r;
    if (f) r.from = f;
    if (t) r.to = t;
    return r;
  };
  auto period = [](const char* p) {
    kelo::RangeArgs r;
    r.period = p;
    return r;
  };
  auto last = [](const char* l) {
    kelo::RangeArgs r;
    r.last = l;
    return r;
  };
  // Ends at the opening quote; each failing row adds the typed text and the closing quote.
  const std::string duration_error = "expected a duration such as 90m, 12h, 7d or 2w, not \"";
  // With from monday, 31 August, to friday, which looks back to the 28th and ends as the 29th
  // begins, the range would run backwards. The last rows end at now + 1 because the end is
  // exclusive and the current millisecond belongs to the range; 90m starts 5,400,000 ms before
  // now. 99999999w reaches past 1970 and is cut to 0, while 18446744073709551m fits 64 bits as a
  // count but not once multiplied by 60,000.
  const RangeCase cases[] = {
      {"nothing is today", {}, today},
      {"period today", period("today"), today},
      {"week is this-week", period("week"), dates::Range{utc_ms(2026, 8, 30, 22), utc_ms(2026, 9, 6, 22)}},
      {"a date is no period", period("2026-09-01"), std::string("unknown period \"2026-09-01\"")},
      {"from alone covers its day", from_to("2026-09-01", nullptr),
       dates::Range{utc_ms(2026, 8, 31, 22), utc_ms(2026, 9, 1, 22)}},
      {"to a date covers that day", from_to("2026-09-01", "2026-09-30"),
       dates::Range{1788213600000, 1790805600000}},
      {"to alone starts today", from_to(nullptr, "2026-09-05"),
       dates::Range{utc_ms(2026, 9, 1, 22), utc_ms(2026, 9, 5, 22)}},
      {"friday lies before wednesday", from_to("monday", "friday"), std::string("--to must be after --from")},
      {"a date-time alone is empty", from_to("2026-09-01T09:00", nullptr),
       std::string("--to must be after --from")},
      {"a bad from", from_to("soon", nullptr), general("soon")},
      {"last 90m", last("90m"), dates::Range{now - 90 * 60'000, now + 1}},
      {"last +2w", last("+2w"), dates::Range{now - 14 * 86'400'000LL, now + 1}},
      {"last 0d", last("0d"), dates::Range{now, now + 1}},
      {"longer than the epoch", last("99999999w"), dates::Range{0, now + 1}},
      {"upper-case unit", last("7D"), duration_error + "7D\""},
      {"no unit", last("7"), duration_error + "7\""},
      {"no count", last("d"), duration_error + "d\""},
      {"negative", last("-7d"), duration_error + "-7d\""},
      {"fraction", last("1.5h"), duration_error + "1.5h\""},
      {"space", last("7 d"), duration_error + "7 d\""},
      {"overflow", last("99999999999999999999m"), duration_error + "99999999999999999999m\""},
      {"count times unit overflows", last("18446744073709551m"), duration_error + "18446744073709551m\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = dates::resolve_range(c.range, kToday, now);
    if (const auto* r = std::get_if<dates::Range>(&c.expected)) {
      ASSERT_TRUE(got.has_value()) << got.error();
      // Comparing the two edges apart lets a failure show which one is off.
      EXPECT_EQ(got->start, r->start);
      EXPECT_EQ(got->end, r->end);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), std::get<std::string>(c.expected));
    }
  }
}

TEST(DatesBuckets, CutRangesAtLocalMidnights) {
  ScopedEnv tz("TZ", "Europe/Berlin");
  const auto start = utc_ms(2026, 9, 1, 8), end = utc_ms(2026, 9, 3, 8);  // 10:00 local
  // The outer edges are not moved to midnight, so the first and last columns are partial days of
  // 14 and 10 hours.
  EXPECT_EQ(dates::bucket_boundaries(start, end, "day").value(),
            (std::vector<std::int64_t>{start, utc_ms(2026, 9, 1, 22), utc_ms(2026, 9, 2, 22), end}));
  EXPECT_EQ(dates::bucket_boundaries(start, end, "total").value(), (std::vector<std::int64_t>{start, end}));

  const auto month_end = utc_ms(2026, 10, 20);
  // 1 September is a Tuesday, so the first cut is Monday the 7th, and seven Mondays fall before
  // the end. All of them lie in summer time, hence 22:00 UTC throughout.
  EXPECT_EQ(
      dates::bucket_boundaries(start, month_end, "week").value(),
      (std::vector<std::int64_t>{start, utc_ms(2026, 9, 6, 22), utc_ms(2026, 9, 13, 22),
                                 utc_ms(2026, 9, 20, 22), utc_ms(2026, 9, 27, 22), utc_ms(2026, 10, 4, 22),
                                 utc_ms(2026, 10, 11, 22), utc_ms(2026, 10, 18, 22), month_end}));
  // Across the end of summer time the first of November is at 23:00 UTC.
  EXPECT_EQ(dates::bucket_boundaries(start, utc_ms(2026, 11, 15), "month").value(),
            (std::vector<std::int64_t>{start, utc_ms(2026, 9, 30, 22), utc_ms(2026, 10, 31, 23),
                                       utc_ms(2026, 11, 15)}));

  EXPECT_EQ(dates::bucket_boundaries(start, end, "quarter").error(),
            "unknown period \"quarter\"; use day, week, month or total");

  // 400 times 24 hours from 2 January 2025 end at a local midnight again, on 6 February 2026,
  // since one change to summer time and one back cancel out. That makes 399 inner day starts plus
  // the two ends; an edge listed twice would give more than 401.
  const auto day0 = utc_ms(2025, 1, 1, 23);  // local midnight
  EXPECT_EQ(dates::bucket_boundaries(day0, day0 + 400LL * 86'400'000, "day")->size(), 401u);
}

TEST(DatesPeriodRange, WeekdaysLookBackUpToSixDays) {
  // Today's own weekday means today, not a week ago, and thu, the weekday after it, is the
  // farthest back. No zone is set here because only calendar dates are compared.
  EXPECT_EQ(dates::period_range("wed", kToday)->first, kToday);
  EXPECT_EQ(dates::period_range("thu", kToday)->first, (LocalDate{2026, 8, 27}));
  EXPECT_EQ(dates::period_range("sunday", kToday)->second, (LocalDate{2026, 8, 31}));
  EXPECT_FALSE(dates::period_range("thurs", kToday));
  // January has to step back into December of the year before.
  EXPECT_EQ(dates::period_range("last-month", {2026, 1, 15})->first, (LocalDate{2025, 12, 1}));
}

}  // namespace
