#include "invoices/calendar_date.h"

#include <ctime>

#include <fmt/format.h>

namespace invoices {
namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

constexpr int kMaxYear = 9999;

}  // namespace

std::optional<CalendarDate> parse_calendar_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
  CalendarDate date{to_int(y), to_int(m), to_int(d)};
  if (date.month < 1 || date.month > 12) return std::nullopt;
  if (date.day < 1 || date.day > days_in_month(date.year, date.month)) return std::nullopt;
  return date;
}

std::expected<CalendarDate, std::string> parse_invoice_date(std::string_view text) {
  auto d = parse_calendar_date(text);
  if (!d) return std::unexpected(std::string(kBadDate));
  return *d;
}

// Howard Hinnant's civil-date algorithms.
std::int64_t days_from_civil(const CalendarDate& d) {
  std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = (d.month + 9) % 12;
  std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CalendarDate civil_from_days(std::int64_t z) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CalendarDate{static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

std::string date_text(const CalendarDate& d) { return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day); }

std::expected<std::string, std::string> due_date_text(std::string_view issue_date, std::int64_t terms_days) {
  auto issue = parse_calendar_date(issue_date);
  if (!issue) return std::unexpected(std::string(kBadDate));
  // Terms are checked to 0..365 before this; the bound keeps the sum safe.
  if (terms_days < -1'000'000 || terms_days > 1'000'000) return std::unexpected(std::string("Due date is out of range"));
  CalendarDate due = civil_from_days(days_from_civil(*issue) + terms_days);
  if (due.year < 0 || due.year > kMaxYear) return std::unexpected(std::string("Due date is out of range"));
  return date_text(due);
}

std::optional<CalendarDate> local_date_of(std::int64_t unix_ms) {
  std::int64_t secs = unix_ms / 1000 - (unix_ms % 1000 < 0 ? 1 : 0);
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return CalendarDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

int local_year() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return 1970;
  return tm.tm_year + 1900;
}

}  // namespace invoices
