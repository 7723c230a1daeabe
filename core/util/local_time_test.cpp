#include "util/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "testing/time_zone.h"

namespace {

using testing_support::ScopedTimeZone;
using testing_support::utc_ms;
using util::LocalDate;
using util::WallTime;
using util::Weekday;

struct WallCase {
  const char* tz;
  LocalDate date;
  int hour, minute;
  WallTime kind;
  std::int64_t earlier, later;
};

TEST(LocalTime, WallTimesAcrossClockChanges) {
  const WallCase cases[] = {
      // An ordinary summer noon.
      {"Europe/Berlin",
       {2024, 6, 15},
       12,
       0,
       WallTime::kUnique,
       utc_ms(2024, 6, 15, 10),
       utc_ms(2024, 6, 15, 10)},
      // Spring forward 02:00 -> 03:00: 02:30 never shows; the next instant is 03:00 CEST.
      {"Europe/Berlin",
       {2024, 3, 31},
       2,
       30,
       WallTime::kSkipped,
       utc_ms(2024, 3, 31, 1),
       utc_ms(2024, 3, 31, 1)},
      {"Europe/Berlin",
       {2024, 3, 31},
       3,
       0,
       WallTime::kUnique,
       utc_ms(2024, 3, 31, 1),
       utc_ms(2024, 3, 31, 1)},
      // Fall back 03:00 -> 02:00: 02:30 shows first in summer time, then in winter time.
      {"Europe/Berlin",
       {2024, 10, 27},
       2,
       30,
       WallTime::kRepeated,
       utc_ms(2024, 10, 27, 0, 30),
       utc_ms(2024, 10, 27, 1, 30)},
      // Midnight skipped: the clocks went from 00:00 straight to 01:00.
      {"America/Sao_Paulo",
       {2018, 11, 4},
       0,
       0,
       WallTime::kSkipped,
       utc_ms(2018, 11, 4, 3),
       utc_ms(2018, 11, 4, 3)},
      // Back from 00:00 to 23:00 the evening before: 23:30 shows twice.
      {"America/Sao_Paulo",
       {2019, 2, 16},
       23,
       30,
       WallTime::kRepeated,
       utc_ms(2019, 2, 17, 1, 30),
       utc_ms(2019, 2, 17, 2, 30)},
      {"UTC", {1969, 12, 31}, 23, 59, WallTime::kUnique, -60'000, -60'000},
  };
  for (const auto& c : cases) {
    ScopedTimeZone tz(c.tz);
    SCOPED_TRACE(std::string(c.tz) + " " + util::format_date(c.date) + " " +
                 util::format_hhmm(c.hour, c.minute));
    const auto at = util::local_instant(c.date, c.hour, c.minute);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->kind, c.kind);
    EXPECT_EQ(at->earlier_ms, c.earlier);
    EXPECT_EQ(at->later_ms, c.later);
  }
}

TEST(LocalTime, InvalidWallTimesAreRefused) {
  ScopedTimeZone tz("Europe/Berlin");
  EXPECT_FALSE(util::local_instant({2023, 2, 29}, 12, 0));
  EXPECT_FALSE(util::local_instant({2024, 13, 1}, 12, 0));
  EXPECT_FALSE(util::local_instant({2024, 1, 1}, 24, 0));
  EXPECT_FALSE(util::local_instant({2024, 1, 1}, 12, 60));
}

// Rule-based zones (UTC-5, summer UTC-4) whose summer time ends at 01:00 and
// at 00:30 on the first Sunday of November.
constexpr const char* kMidnightTwice = "XST5XDT,M3.2.0/0,M11.1.0/1";
constexpr const char* kBackOverMidnight = "XST5XDT,M3.2.0/0,M11.1.0/0:30";

struct DayCase {
  const char* tz;
  std::int64_t at;
  std::int64_t start, next;
};

TEST(LocalTime, DayStartsFollowTheLocalCalendar) {
  const DayCase cases[] = {
      {"Europe/Berlin", utc_ms(2024, 6, 15, 10), utc_ms(2024, 6, 14, 22), utc_ms(2024, 6, 15, 22)},
      // A 23-hour and a 25-hour day.
      {"Europe/Berlin", utc_ms(2024, 3, 31, 10), utc_ms(2024, 3, 30, 23), utc_ms(2024, 3, 31, 22)},
      {"Europe/Berlin", utc_ms(2024, 10, 27, 10), utc_ms(2024, 10, 26, 22), utc_ms(2024, 10, 27, 23)},
      // The first instant of the day is the day start itself.
      {"Europe/Berlin", utc_ms(2024, 6, 14, 22), utc_ms(2024, 6, 14, 22), utc_ms(2024, 6, 15, 22)},
      // A day without a midnight starts at 01:00, its first existing instant.
      {"America/Sao_Paulo", utc_ms(2018, 11, 4, 15), utc_ms(2018, 11, 4, 3), utc_ms(2018, 11, 5, 2)},
      {"America/Sao_Paulo", utc_ms(2018, 11, 3, 15), utc_ms(2018, 11, 3, 3), utc_ms(2018, 11, 4, 3)},
      // Both showings of the repeated 23:30 belong to the 16th, which ends at 00:00 -03.
      {"America/Sao_Paulo", utc_ms(2019, 2, 17, 1, 30), utc_ms(2019, 2, 16, 2), utc_ms(2019, 2, 17, 3)},
      {"America/Sao_Paulo", utc_ms(2019, 2, 17, 2, 30), utc_ms(2019, 2, 16, 2), utc_ms(2019, 2, 17, 3)},
      // Clocks back from 01:00 to 00:00: midnight shows twice and the day
      // starts at the first.
      {kMidnightTwice, utc_ms(2024, 11, 3, 17), utc_ms(2024, 11, 3, 4), utc_ms(2024, 11, 4, 5)},
      {kMidnightTwice, utc_ms(2024, 11, 3, 5, 30), utc_ms(2024, 11, 3, 4), utc_ms(2024, 11, 4, 5)},
      // Clocks back from 00:30 to 23:30 the evening before: the second 23:45
      // ends its day at the second midnight, never at one already past.
      {kBackOverMidnight, utc_ms(2024, 11, 3, 4, 45), utc_ms(2024, 11, 2, 4), utc_ms(2024, 11, 3, 5)},
      {kBackOverMidnight, utc_ms(2024, 11, 3, 3, 45), utc_ms(2024, 11, 2, 4), utc_ms(2024, 11, 3, 4)},
      // Before the epoch, including a millisecond that is not on a second.
      {"UTC", -1, utc_ms(1969, 12, 31), 0},
  };
  for (const auto& c : cases) {
    ScopedTimeZone tz(c.tz);
    SCOPED_TRACE(std::string(c.tz) + " at " + std::to_string(c.at));
    EXPECT_EQ(util::local_day_start(c.at), c.start);
    EXPECT_EQ(util::next_local_day_start(c.at), c.next);
    EXPECT_LE(*util::local_day_start(c.at), c.at);
    EXPECT_GT(*util::next_local_day_start(c.at), c.at);
  }
}

TEST(LocalTime, DateTimeOfAnInstant) {
  ScopedTimeZone tz("America/Sao_Paulo");
  // 01:00 -02 on the day whose midnight was skipped, a Sunday.
  auto dt = util::local_date_time(utc_ms(2018, 11, 4, 3) + 59'999);
  ASSERT_TRUE(dt);
  EXPECT_EQ(dt->date, (LocalDate{2018, 11, 4}));
  EXPECT_EQ(dt->hour, 1);
  EXPECT_EQ(dt->minute, 0);
  EXPECT_EQ(dt->second, 59);
  EXPECT_EQ(dt->minute_of_day(), 60);
  EXPECT_EQ(dt->weekday, Weekday::Sunday);
  EXPECT_EQ(dt->utc_offset_s, -2 * 3600);
  EXPECT_EQ(util::local_date(utc_ms(2018, 11, 4, 2, 59)), (LocalDate{2018, 11, 3}));

  ScopedTimeZone utc("UTC");
  dt = util::local_date_time(-1);
  ASSERT_TRUE(dt);
  EXPECT_EQ(dt->date, (LocalDate{1969, 12, 31}));
  EXPECT_EQ(dt->second, 59);
  EXPECT_EQ(dt->weekday, Weekday::Wednesday);
  // Far outside any calendar the C library can write.
  EXPECT_FALSE(util::local_date_time(INT64_MAX));
  EXPECT_FALSE(util::local_day_start(INT64_MIN));
}

TEST(LocalTime, CalendarArithmetic) {
  struct Case {
    LocalDate date;
    std::int64_t days;
    Weekday weekday;
  };
  const Case cases[] = {
      {{1970, 1, 1}, 0, Weekday::Thursday},      {{1969, 12, 31}, -1, Weekday::Wednesday},
      {{2000, 2, 29}, 11016, Weekday::Tuesday},  {{2000, 3, 1}, 11017, Weekday::Wednesday},
      {{1900, 3, 1}, -25508, Weekday::Thursday}, {{2024, 1, 1}, 19723, Weekday::Monday},
      {{1, 1, 1}, -719162, Weekday::Monday},     {{9999, 12, 31}, 2932896, Weekday::Friday},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(util::format_date(c.date));
    EXPECT_EQ(util::days_from_epoch(c.date), c.days);
    EXPECT_EQ(util::date_from_days(c.days), c.date);
    EXPECT_EQ(util::weekday_of(c.date), c.weekday);
  }
  EXPECT_EQ(util::days_from_year_one({1, 1, 1}), 0);
  EXPECT_EQ(util::add_days({2023, 12, 31}, 1), (LocalDate{2024, 1, 1}));
  EXPECT_EQ(util::add_days({2024, 3, 1}, -1), (LocalDate{2024, 2, 29}));
  // Every day of four centuries converts both ways and moves by one.
  for (std::int64_t d = -146097 * 2; d < 146097 * 2; ++d) {
    const LocalDate date = util::date_from_days(d);
    ASSERT_TRUE(util::is_valid_date(date)) << d;
    ASSERT_EQ(util::days_from_epoch(date), d);
  }
}

TEST(LocalTime, TextForms) {
  EXPECT_EQ(util::format_date({2024, 3, 5}), "2024-03-05");
  EXPECT_EQ(util::format_date({987, 12, 31}), "0987-12-31");
  EXPECT_EQ(util::format_hhmm(7, 5), "07:05");
  EXPECT_EQ(util::format_hhmm(1439), "23:59");
  EXPECT_EQ(util::format_hhmm(0), "00:00");

  EXPECT_EQ(util::parse_date("2024-02-29"), (LocalDate{2024, 2, 29}));
  for (const char* bad : {"2023-02-29", "2024-2-29", "2024-02-29 ", "2024/02/29", "2024-00-10", "2024-01-32",
                          "+024-01-01", "", "20240229"}) {
    EXPECT_FALSE(util::parse_date(bad)) << bad;
  }
}

}  // namespace
