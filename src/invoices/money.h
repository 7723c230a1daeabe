// The fixed US English texts of money, quantities, dates and payment terms
// that invoice PDFs show. Pure functions that cannot fail; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "invoices/calendar_date.h"

namespace invoices::money {

// -$1,234.56: exact cents, thousands grouped, sign in front of the dollar.
std::string format_cents(std::int64_t cents);

// September 29, 2026.
std::string format_date(const CalendarDate& date);

// "Due on receipt" for 0 days, otherwise "Net {n}"; absent terms are 30 days.
std::string terms_label(std::optional<std::int64_t> terms_days);

// 1.50 hrs, 2, 0.05 hrs: whole hundredths drop their fraction.
std::string format_quantity(std::int64_t hundredths, std::string_view unit);

}  // namespace invoices::money
