/*
 * Builds the display texts of amounts, quantities, dates and terms with integer arithmetic alone,
 * so no floating-point rounding can change a cent. The functions share no state and none calls
 * another.
 */
#include "invoices/money.h"

#include <fmt/format.h>

namespace invoices::money {

std::string format_cents(std::int64_t cents) {
  bool negative = cents < 0;
  // Negating in unsigned arithmetic also covers the most negative value.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string digits = std::to_string(magnitude / 100);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits left, this one included, are a multiple of three: "1234"
    // gets one at i = 1, where three remain. The i > 0 test keeps "123" from starting with a
    // comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return fmt::format("{}${}.{:02}", negative ? "-" : "", grouped, magnitude % 100);
}

std::string format_date(const CalendarDate& date) {
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  // A month outside 1 to 12 gives an empty name instead of indexing outside the table.
  const char* month = date.month >= 1 && date.month <= 12 ? kMonths[date.month - 1] : "";
  return fmt::format("{} {}, {}", month, date.day, date.year);
}

std::string terms_label(std::optional<std::int64_t> terms_days) {
  // The default applies before the zero test, so absent terms read "Net 30" and an explicit 0 is
  // due on receipt.
  std::int64_t days = terms_days.value_or(30);
  if (days == 0) return "Due on receipt";
  return fmt::format("Net {}", days);
}

std::string format_quantity(std::int64_t hundredths, std::string_view unit) {
  std::int64_t whole = hundredths / 100;
  std::int64_t fraction = hundredths % 100;
  std::string number = fraction == 0 ? fmt::format("{}", whole) : fmt::format("{}.{:02}", whole, fraction);
  if (unit.empty()) return number;
  return fmt::format("{} {}", number, unit);
}

}  // namespace invoices::money
