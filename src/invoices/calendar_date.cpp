/*
 * Wraps the shared date helpers for invoices, replacing a failed parse with one fixed sentence and
 * keeping due dates within four-digit years.
 */
#include "invoices/calendar_date.h"

#include "activity/clock.h"

namespace invoices {

util::Result<CalendarDate, std::string> parse_invoice_date(std::string_view text) {
  auto d = util::parse_date(text);
  if (!d) return std::unexpected(std::string(kBadDate));
  return *d;
}

util::Result<std::string, std::string> due_date_text(std::string_view issue_date, std::int64_t terms_days) {
  auto issue = util::parse_date(issue_date);
  if (!issue) return std::unexpected(std::string(kBadDate));
  // Terms are checked to 0..365 before this; the bound keeps the sum exact.
  if (terms_days < -1'000'000 || terms_days > 1'000'000)
    return std::unexpected(std::string("Due date is out of range"));
  // Whole days carry over months and years: 2026-12-20 with 30 days gives 2027-01-19. A sum that
  // lands in year 10000 is refused below.
  CalendarDate due = util::add_days(*issue, terms_days);
  if (due.year < 0 || due.year > 9999) return std::unexpected(std::string("Due date is out of range"));
  return util::format_date(due);
}

int local_year() {
  auto date = util::local_date(activity::now_ms());
  // 1970 stands in when the clock's time has no local date.
  return date ? date->year : 1970;
}

}  // namespace invoices
