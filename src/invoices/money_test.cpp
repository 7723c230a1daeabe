/*
 * Checks the money texts against exact strings, and also the parsing of invoice dates and the due
 * dates computed from them. The amount, quantity and date parsing tests loop over tables of cases,
 * so covering another input takes one more entry. The expected texts include error messages, so
 * rewording a message breaks these tests.
 */
#include "invoices/money.h"

#include <gtest/gtest.h>

#include <climits>

#include "invoices/calendar_date.h"

namespace invoices {
namespace {

// The cases sit on both sides of the points where the text changes shape: 99 and 100 cents, and
// 99999999 and 100000000, where a second comma appears. INT64_MIN has no positive counterpart in
// 64 signed bits, so it fails if the sign is removed by plain negation.
TEST(FormatCents, GroupsDollarsAndKeepsExactCents) {
  struct Case {
    std::int64_t cents;
    const char* text;
  } cases[] = {
      {0, "$0.00"},
      {5, "$0.05"},
      {99, "$0.99"},
      {100, "$1.00"},
      {100000, "$1,000.00"},
      {123456, "$1,234.56"},
      {99999999, "$999,999.99"},
      {100000000, "$1,000,000.00"},
      {-250, "-$2.50"},
      {-123456789, "-$1,234,567.89"},
      {INT64_MIN, "-$92,233,720,368,547,758.08"},
  };
  for (const auto& c : cases) EXPECT_EQ(money::format_cents(c.cents), c.text) << c.cents;
}

TEST(FormatQuantity, DropsWholeFractionsAndAppendsTheUnit) {
  struct Case {
    std::int64_t hundredths;
    const char* unit;
    const char* text;
  } cases[] = {
      {150, "hrs", "1.50 hrs"}, {5, "hrs", "0.05 hrs"}, {100, "", "1"},
      {1050, "mo", "10.50 mo"}, {200, "hrs", "2 hrs"},  {1225, "", "12.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(money::format_quantity(c.hundredths, c.unit), c.text);
}

TEST(FormatDate, WritesTheFullMonthAndDayWithoutPadding) {
  EXPECT_EQ(money::format_date({2026, 9, 29}), "September 29, 2026");
  EXPECT_EQ(money::format_date({2027, 3, 5}), "March 5, 2027");
  EXPECT_EQ(money::format_date({2026, 1, 1}), "January 1, 2026");
}

TEST(TermsLabel, ZeroIsDueOnReceiptAndAbsentIsThirtyDays) {
  EXPECT_EQ(money::terms_label(std::nullopt), "Net 30");
  EXPECT_EQ(money::terms_label(0), "Due on receipt");
  EXPECT_EQ(money::terms_label(15), "Net 15");
  EXPECT_EQ(money::terms_label(365), "Net 365");
}

// 2000 is a leap year because it divides by 400, while 1900 divides by 100 only. Surrounding
// blanks, a leading plus sign and a one-digit month are refused too, so the text must match the
// form exactly.
TEST(InvoiceDates, AcceptOnlyRealZeroPaddedDays) {
  for (const char* good : {"2026-09-29", "2028-02-29", "2000-02-29", "0001-01-01"}) {
    EXPECT_TRUE(parse_invoice_date(good)) << good;
  }
  for (const char* bad : {"2026-02-29", "1900-02-29", "2026-9-29", "29/09/2026", " 2026-09-29", "2026-09-29 ",
                          "2026-13-01", "2026-04-31", "", "+2026-09-29"}) {
    auto r = parse_invoice_date(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "Dates must look like 2026-09-29");
  }
}

TEST(InvoiceDates, DueDateAddsWholeCalendarDays) {
  // December 15 has 16 days left in its month, so 30 days end on January 14 of the next year.
  EXPECT_EQ(due_date_text("2026-12-15", 30).value(), "2027-01-14");
  EXPECT_EQ(due_date_text("2026-09-29", 0).value(), "2026-09-29");
  EXPECT_EQ(due_date_text("2028-02-28", 1).value(), "2028-02-29");
  EXPECT_EQ(due_date_text("2026-02-30", 30).error(), "Dates must look like 2026-09-29");
  EXPECT_EQ(due_date_text("9999-12-31", 1).error(), "Due date is out of range");
}

}  // namespace
}  // namespace invoices
