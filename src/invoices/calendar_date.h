// Calendar dates of invoices ("YYYY-MM-DD", no time, no zone): the parsing
// rule every invoice date goes through and the due date. Pure; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "util/local_time.h"
#include "util/result.h"

namespace invoices {

using CalendarDate = util::LocalDate;

inline constexpr const char* kBadDate = "Dates must look like 2026-09-29";

// Exactly "YYYY-MM-DD" naming a real day of the proleptic Gregorian calendar
// (February 30 fails), or "Dates must look like 2026-09-29".
util::Result<CalendarDate, std::string> parse_invoice_date(std::string_view text);

// The issue date plus the terms in whole days, as "YYYY-MM-DD"; "Due date is
// out of range" when the result has no four-digit year.
util::Result<std::string, std::string> due_date_text(std::string_view issue_date, std::int64_t terms_days);

// The current calendar year in local time.
int local_year();

}  // namespace invoices
