/*
 * Tests how an invoice becomes a print model: splitting of address blocks, placeholders, details
 * of time lines and refused dates. Most cases start from sample(), change a few fields and compare
 * the prepared texts with literals.
 */
#include "invoices/pdf/printable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include "testing/time_zone.h"

namespace invoices::pdf {
namespace {

using testing_support::ScopedTimeZone;

// Valid as it stands: both dates parse, and the optional contact fields stay unset. It has no
// lines, which prepare_printable accepts.
Invoice sample() {
  Invoice inv;
  inv.issue_date = "2026-09-29";
  inv.due_date = "2026-10-29";
  inv.terms_days = 30;
  inv.client_name = "Acme";
  inv.from_name = "Kestrel";
  inv.from_address = "221 Larkspur Lane";
  inv.total_cents = 100;
  return inv;
}

TEST(BlockLines, SplitsTrimsAndDropsEmptyLines) {
  EXPECT_EQ(block_lines(std::nullopt), std::vector<std::string>{});
  // The pieces between line feeds are "  One  \r", "", " Two\r" and "", of which two are left
  // after trimming.
  EXPECT_EQ(block_lines(std::string("  One  \r\n\n Two\r\n")), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(block_lines(std::string("\n")), std::vector<std::string>{});
}

TEST(PreparePrintable, WritesDatesTermsAndBlocks) {
  Invoice inv = sample();
  inv.bill_to_address = "  Hauptstraße 5 \r\n\n 10115 Berlin  ";
  // The blanks around this address are expected back unchanged, while the postal lines above lose
  // theirs.
  inv.bill_to_email = " billing@example.com ";
  inv.from_email = "me@example.com";
  auto p = prepare_printable(inv, std::nullopt, std::string("INV-2026-0042"));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->number, "INV-2026-0042");
  EXPECT_EQ(p->issue_date, "September 29, 2026");
  EXPECT_EQ(p->due_date, "October 29, 2026");
  EXPECT_EQ(p->terms, "Net 30");
  EXPECT_EQ(p->bill_to_lines,
            (std::vector<std::string>{"Hauptstraße 5", "10115 Berlin", " billing@example.com "}));
  EXPECT_EQ(p->from_lines, (std::vector<std::string>{"221 Larkspur Lane", "me@example.com"}));

  // Absent terms read as "Net 30", whereas zero days is a value of its own and reads "Due on
  // receipt".
  inv.terms_days.reset();
  EXPECT_EQ(prepare_printable(inv, std::nullopt, std::nullopt)->terms, "Net 30");
  inv.terms_days = 0;
  EXPECT_EQ(prepare_printable(inv, std::nullopt, std::nullopt)->terms, "Due on receipt");
}

TEST(PreparePrintable, FillsPlaceholdersForAnEmptyFromBlock) {
  Invoice inv = sample();
  inv.from_name = "";
  inv.from_address = "";
  inv.from_phone = "+1 503 555 0199";
  auto p = prepare_printable(inv, std::nullopt, std::nullopt);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->from_name, "Your business name");
  EXPECT_EQ(p->from_lines,
            (std::vector<std::string>{"Add your address in the From section", "+1 503 555 0199"}));

  // Blank is not empty: the name keeps its spaces, and the address gives no lines and no
  // placeholder.
  inv.from_name = "  ";
  inv.from_address = "\n";
  inv.from_phone.reset();
  p = prepare_printable(inv, std::nullopt, std::nullopt);
  EXPECT_EQ(p->from_name, "  ");
  EXPECT_TRUE(p->from_lines.empty());
}

TEST(PreparePrintable, TimeLinesGetTheirProjectAndLocalStartDate) {
  // The start date is taken in the local time zone, so the zone has to be fixed before the model
  // is prepared. In UTC the same instant would print as September 30.
  ScopedTimeZone zone("America/Los_Angeles");
  Invoice inv = sample();
  InvoiceLine time;
  time.kind = invoices::LineKind::Time;
  time.project_name = "Website";
  time.started_at = 1790749800000;  // 2026-09-30 06:30 UTC, 23:30 on the 29th in Los Angeles
  time.description = "Design";
  // Keeps the project name and start time of the time line, so its missing detail can come from
  // the kind alone.
  InvoiceLine retainer = time;
  retainer.kind = invoices::LineKind::Retainer;
  retainer.entry_id = "e1";
  InvoiceLine unstarted = time;
  unstarted.started_at.reset();
  inv.lines = {time, retainer, unstarted};
  auto p = prepare_printable(inv, std::nullopt, std::nullopt);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rows[0].detail, "Website \u00b7 September 29, 2026");
  EXPECT_FALSE(p->rows[1].detail);
  EXPECT_EQ(p->rows[2].detail, "Website \u00b7 ");
}

// The first case has faults in both dates and must report the issue date. The last one has the
// right form but names a day that does not exist.
TEST(PreparePrintable, RefusesMissingAndMalformedDatesInOrder) {
  struct Case {
    std::optional<std::string> issue, due;
    const char* message;
  } cases[] = {
      {std::nullopt, "bad", "Set an issue date"},
      {"29/09/2026", "2026-10-29", "Dates must look like 2026-09-29"},
      {"2026-09-29", std::nullopt, "Set a due date"},
      {"2026-09-29", "2026-02-30", "Dates must look like 2026-09-29"},
  };
  for (const auto& c : cases) {
    Invoice inv = sample();
    inv.issue_date = c.issue;
    inv.due_date = c.due;
    auto p = prepare_printable(inv, std::nullopt, std::nullopt);
    // Stops the test if the invoice was accepted, since there would be no error to read below.
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), c.message);
  }
}

}  // namespace
}  // namespace invoices::pdf
