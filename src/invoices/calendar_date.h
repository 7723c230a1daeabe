// Calendar dates of invoices ("YYYY-MM-DD", no time, no zone): parsing,
// adding days and writing them back. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace invoices {

struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

inline constexpr const char* kBadDate = "Dates must look like 2026-09-29";

// Strict "YYYY-MM-DD" of a real day of the proleptic Gregorian calendar.
// The web interface always sends this form; nothing looser is accepted.
std::optional<CalendarDate> parse_calendar_date(std::string_view text);

// The date or "Dates must look like 2026-09-29".
std::expected<CalendarDate, std::string> parse_invoice_date(std::string_view text);

// Days since 1970-01-01 and back (proleptic Gregorian).
std::int64_t days_from_civil(const CalendarDate& d);
CalendarDate civil_from_days(std::int64_t days);

// "YYYY-MM-DD", zero padded.
std::string date_text(const CalendarDate& d);

// The issue date plus the terms in whole days, as "YYYY-MM-DD"; "Due date is
// out of range" when the result has no four-digit year.
std::expected<std::string, std::string> due_date_text(std::string_view issue_date, std::int64_t terms_days);

// The local calendar date of an instant (Unix milliseconds) in the computer's
// time zone; nothing when the instant is outside what the C library converts.
std::optional<CalendarDate> local_date_of(std::int64_t unix_ms);

// The current calendar year in local time.
int local_year();

}  // namespace invoices
