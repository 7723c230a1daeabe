/*
 * Pins down how a draft is decoded, checked and priced, to the exact cent and the exact wording of
 * each refusal. The database tests share two clients, their projects and two billable entries;
 * they take a draft from the fixture's helpers, alter it and send it through validate_draft,
 * directly or by way of the quote command. The arithmetic and decoding tests call their functions
 * directly and need no stored rows. Messages are compared in full, so rewording one, or moving a
 * check ahead of another, can fail a test here.
 */
#include "invoices/draft.h"

#include <gtest/gtest.h>

#include <functional>

#include "invoices/commands.h"
#include "invoices/test_support/fixture.h"

namespace invoices {
namespace {

using testing::kHour;
using testing::kSep29;

class DraftTest : public testing::InvoiceFixture {
 protected:
  void SetUp() override {
    // Stored rates are in dollars while invoice lines are in cents: 95.5 here is expected back as
    // 9550.
    add_client("c1", "Acme", 95.5);
    add_client("c2", "Globex", 120.0);
    add_project("p1", "c1", "Website");
    // This project belongs to c2, so time tracked under it must be refused on a draft for c1.
    add_project("p2", "c2", "Other client's work");
    // One minute is 1.67 hundredths of an hour, which makes this entry exercise the rounding: it
    // bills as 2 hundredths.
    add_billable("e1", "p1", kSep29, 60'000, "Homepage");
    add_billable("e2", "p1", kSep29 + kHour, 2 * kHour);
  }

  db::Result<Invoice> validate(const DraftInput& d) { return validate_draft(conn(), d); }

  // Gives the refusal text of a draft that must not validate. If the draft is priced after all,
  // the expectation records a failure and the empty string returned also fails the caller's
  // comparison, without touching the error of a successful result.
  std::string message(const DraftInput& d) {
    auto r = validate(d);
    EXPECT_FALSE(r) << "priced although invalid";
    return r ? std::string() : r.error().text;
  }

  // The valid starting point for the limit tests: one unit at 5000 cents. It holds a single manual
  // line, so cases can edit lines[0] without involving any tracked time.
  DraftInput with_manual_line() {
    DraftInput d = draft_for("c1");
    d.lines.push_back(manual_line("Setup", 100, 5000));
    return d;
  }
};

TEST_F(DraftTest, PricesTimeAtTheClientRateAndManualLinesExactly) {
  DraftInput d = draft_for("c1");
  // Expected amounts are quantity times rate over 100: 2 x 9550 / 100 = 191 and 150 x 12550 / 100
  // = 18825, together 19016.
  d.lines = {time_line("e1"), manual_line("Hosting", 150, 12550)};
  auto r = validate(d);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->lines.size(), 2u);
  const InvoiceLine& time = r->lines[0];
  // Lines of an unsaved invoice are identified by their position in the draft, as text: "0", then
  // "1".
  EXPECT_EQ(time.id, "0");
  EXPECT_EQ(time.kind, invoices::LineKind::Time);
  EXPECT_EQ(time.entry_id, "e1");
  EXPECT_EQ(time.project_name, "Website");
  EXPECT_EQ(time.description, "Homepage");
  EXPECT_EQ(time.started_at, kSep29);
  EXPECT_EQ(time.ended_at, kSep29 + 60'000);
  EXPECT_EQ(time.quantity_hundredths, 2);
  EXPECT_EQ(time.unit, "hrs");
  EXPECT_EQ(time.rate_cents, 9550);
  EXPECT_EQ(time.amount_cents, 191);
  const InvoiceLine& manual = r->lines[1];
  EXPECT_EQ(manual.id, "1");
  EXPECT_EQ(manual.amount_cents, 18825);
  EXPECT_FALSE(manual.entry_id);
  EXPECT_EQ(manual.project_name, "");
  EXPECT_EQ(r->total_cents, 19016);
  // The due date is the issue date plus the terms, so 2026-09-29 moves 30 days on, across the
  // month end.
  EXPECT_EQ(r->due_date, "2026-10-29");
  EXPECT_EQ(r->status, InvoiceStatus::Draft);
  EXPECT_EQ(r->currency, "USD");
  // Validation prices without storing, so the id is empty, no number has been given and the
  // creation time is still 0.
  EXPECT_EQ(r->id, "");
  EXPECT_FALSE(r->number);
  EXPECT_EQ(r->created_at, 0);
}

// Uses the same two lines as the pricing test, so the total of 19016 must survive the trip through
// the command and its JSON form.
TEST_F(DraftTest, QuoteAnswersThePricedInvoiceAsJson) {
  DraftInput d = draft_for("c1");
  d.lines = {time_line("e1"), manual_line("Hosting", 150, 12550)};
  auto j = commands::quote_invoice(access_, d);
  ASSERT_TRUE(j) << j.error();
  EXPECT_EQ((*j)["totalCents"], 19016);
  EXPECT_EQ((*j)["dueDate"], "2026-10-29");
  EXPECT_TRUE((*j)["number"].is_null());
  EXPECT_EQ((*j)["lines"][1]["id"], "1");
  EXPECT_TRUE((*j)["lines"][1]["entryId"].is_null());
  // A quote must have no side effects: no change is announced and no invoice row is left behind.
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
}

// Most cases break one rule of an otherwise valid draft. Cases that break two rules fix the order
// of the checks, because the message shows which check ran first.
TEST_F(DraftTest, RefusesTheFirstProblemInTheFixedOrder) {
  struct Case {
    const char* name;
    std::function<void(DraftInput&)> change;
    const char* message;
  };
  // 120 characters but 240 bytes in UTF-8. Adding one more must be refused while these 120 pass,
  // which proves that the limit counts characters and not bytes.
  std::string e120;
  for (int i = 0; i < 120; ++i) e120 += "\xC3\xA9";  // é
  // Lambdas that use e120 capture it by reference, so the string has to outlive this table. In the
  // address cases a blank line in the middle counts: 1, 2, 3, blank, 5 to 9 makes nine lines.
  const Case cases[] = {
      {"deleted client",
       [](DraftInput& d) {
         // Both the client and the date are bad; the client message must win, so the client is
         // looked up before the date is checked.
         d.client_id = "nobody";
         d.issue_date = "bad";
       },
       "Select an existing client"},
      {"blank bill-to name", [](DraftInput& d) { d.bill_to_name = "   "; }, "Add a name to bill"},
      {"121-character bill-to name", [](DraftInput& d) { d.bill_to_name = std::string(121, 'a'); },
       "The bill-to name is too long"},
      {"121 accented characters", [&](DraftInput& d) { d.bill_to_name = e120 + "\xC3\xA9"; },
       "The bill-to name is too long"},
      {"9-line bill-to address", [](DraftInput& d) { d.bill_to_address = "1\n2\n3\n4\n5\n6\n7\n8\n9"; },
       "The bill-to address can have at most 8 lines"},
      {"9 lines with a blank one", [](DraftInput& d) { d.bill_to_address = "1\n2\n3\n\n5\n6\n7\n8\n9\n"; },
       "The bill-to address can have at most 8 lines"},
      {"long bill-to address", [](DraftInput& d) { d.bill_to_address = std::string(501, 'a'); },
       "The bill-to address is too long"},
      {"long bill-to email", [](DraftInput& d) { d.bill_to_email = std::string(121, 'a'); },
       "The bill-to email is too long"},
      {"long From name", [](DraftInput& d) { d.from_name = std::string(121, 'a'); },
       "The From name is too long"},
      {"9-line From address", [](DraftInput& d) { d.from_address = "1\n2\n3\n4\n5\n6\n7\n8\n9"; },
       "The From address can have at most 500 characters and 8 lines"},
      {"long From phone", [](DraftInput& d) { d.from_phone = std::string(121, '1'); },
       "The From phone is too long"},
      {"February 29 of 2026",
       [](DraftInput& d) {
         // 2026 is not a leap year, so the date has the right shape but does not exist. The terms
         // are invalid too, which shows that the date is checked before them.
         d.issue_date = "2026-02-29";
         d.terms_days = -1;
       },
       "Dates must look like 2026-09-29"},
      {"terms -1", [](DraftInput& d) { d.terms_days = -1; }, "Payment terms must be between 0 and 365 days"},
      {"terms 366", [](DraftInput& d) { d.terms_days = 366; },
       "Payment terms must be between 0 and 365 days"},
      {"long subject", [](DraftInput& d) { d.subject = std::string(201, 's'); }, "The subject is too long"},
      {"long notes", [](DraftInput& d) { d.notes = std::string(2001, 'n'); }, "Notes is too long"},
      {"long payment instructions", [](DraftInput& d) { d.payment_instructions = std::string(2001, 'p'); },
       "Payment instructions is too long"},
      {"no lines", [](DraftInput& d) { d.lines.clear(); }, "Add at least one line item"},
      {"501 lines", [](DraftInput& d) { d.lines.assign(501, manual_line("x", 100, 100)); },
       "An invoice can have at most 500 lines"},
      {"capitalised kind", [](DraftInput& d) { d.lines[0].kind = "Manual"; }, "Unknown line type"},
      {"same entry twice",
       [](DraftInput& d) {
         // e1 is billable by itself, so what is refused here is its second appearance within one
         // draft, not its availability.
         d.lines = {time_line("e1"), time_line("e1")};
       },
       "The same time entry is on this invoice twice"},
      {"time line without entry",
       [](DraftInput& d) {
         // Starts from a proper time line and takes away just the entry, so the kind is accepted
         // and the missing link is what gets reported.
         d.lines = {time_line("e1")};
         d.lines[0].entry_id.reset();
       },
       "A time line needs a tracked entry"},
      {"manual line without description", [](DraftInput& d) { d.lines[0].description = "  "; },
       "Every line needs a description"},
      {"manual line without quantity", [](DraftInput& d) { d.lines[0].quantity_hundredths.reset(); },
       "Every line needs a quantity"},
      {"manual line without rate", [](DraftInput& d) { d.lines[0].rate_cents.reset(); },
       "Every line needs a rate"},
      {"long unit", [](DraftInput& d) { d.lines[0].unit = std::string(17, 'u'); },
       "A unit can be at most 16 characters"},
      {"long line description", [](DraftInput& d) { d.lines[0].description = std::string(2001, 'd'); },
       "A line description is too long"},
  };
  for (const auto& c : cases) {
    // A new draft for each case keeps one case's damage from reaching the next.
    DraftInput d = with_manual_line();
    c.change(d);
    EXPECT_EQ(message(d), c.message) << c.name;
  }
}

// The accepting side of the limits above: each value sits on the boundary, one step from a refused
// one, or is an unusual form that must still pass.
TEST_F(DraftTest, AcceptsTheLimitsThemselves) {
  std::string e120;
  for (int i = 0; i < 120; ++i) e120 += "\xC3\xA9";
  // The address case ends in extra newlines after its eighth line and passes, so trailing blank
  // lines are not counted, unlike one in the middle. The kind "retainer" passes as well: kinds are
  // matched by exact lower-case word, which is why "Manual" is refused.
  const std::function<void(DraftInput&)> changes[] = {
      [](DraftInput& d) { d.bill_to_name = std::string(120, 'a'); },
      [&](DraftInput& d) { d.bill_to_name = e120; },
      [](DraftInput& d) { d.bill_to_address = "1\n2\n3\n4\n5\n6\n7\n8\n\n\n"; },
      [](DraftInput& d) {
        // The sender's name and address may be empty, whereas a blank bill-to name is refused.
        d.from_name = "";
        d.from_address = "";
      },
      [](DraftInput& d) { d.issue_date = "2028-02-29"; },
      [](DraftInput& d) { d.terms_days = 0; },
      [](DraftInput& d) { d.terms_days = 365; },
      [](DraftInput& d) { d.lines.assign(500, manual_line("x", 100, 100)); },
      [](DraftInput& d) { d.lines[0].unit = std::string(16, 'u'); },
      [](DraftInput& d) { d.lines[0].kind = "retainer"; },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    DraftInput d = with_manual_line();
    changes[i](d);
    auto r = validate(d);
    // These cases have no names, so the index identifies a failing one. GoogleTest evaluates the
    // streamed text only on failure, so error() is not read from a successful result.
    EXPECT_TRUE(r) << "case " << i << ": " << r.error();
  }
}

TEST_F(DraftTest, CleansOptionalTextsToNullAndKeepsTheIssueDateAsGiven) {
  DraftInput d = with_manual_line();
  // Text made of spaces counts as not given: it must come back as no value, not as an empty
  // string.
  d.bill_to_email = "  ";
  d.subject = "  Redesign  ";
  d.bill_to_name = "  Acme  ";
  d.lines[0].unit = " hrs ";
  auto r = validate(d);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->bill_to_email);
  EXPECT_EQ(r->subject, "Redesign");
  // The bill-to name of the draft becomes the client name of the invoice, trimmed; the name stored
  // for the client is not what is compared.
  EXPECT_EQ(r->client_name, "Acme");
  EXPECT_EQ(r->lines[0].unit, "hrs");
  EXPECT_EQ(r->issue_date, "2026-09-29");
}

TEST_F(DraftTest, RoundsHoursToTheNearestHundredthWithAMinimumOfOne) {
  struct Case {
    std::int64_t duration_ms;
    // One hundredth of an hour is 36,000 ms. So 17,000 ms rounds to 0 and is lifted to the minimum
    // of 1, 18,000 is exactly half and goes up to 1, and 54,000 is 1.5 and becomes 2.
    std::int64_t hundredths;
  } cases[] = {{60'000, 2}, {17'000, 1}, {18'000, 1}, {54'000, 2}, {1, 1}, {kHour, 100}, {5'400'000, 150}};
  for (const auto& c : cases) EXPECT_EQ(quantity_from_duration(c.duration_ms), c.hundredths) << c.duration_ms;
}

TEST_F(DraftTest, TakesTheRateFromTheLineThenTheProjectThenTheClient) {
  // The project's own rate must win over the client's 95.5. 0.125 dollars is 12.5 cents, a half
  // that binary floating point holds exactly, so the rounding rule alone decides the result.
  add_project("p3", "c1", "Retainer work", 0.125);
  add_billable("e3", "p3", kSep29 + 5 * kHour, kHour);
  // Neither c3 nor its project p4 has a rate, which leaves the line itself as the last possible
  // source.
  add_client("c3", "No rates", std::nullopt);
  add_project("p4", "c3", "Unpriced");
  add_billable("e4", "p4", kSep29, kHour);

  DraftInput d = draft_for("c1");
  // A line rate of 0 is a real rate and not a missing one: e2 is billed at nothing instead of
  // falling back to the client's 9550.
  d.lines = {time_line("e3"), time_line("e2", 0)};
  auto r = validate(d);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->lines[0].rate_cents, 13);  // 0.125 dollars, half away from zero
  EXPECT_EQ(r->lines[1].rate_cents, 0);
  EXPECT_EQ(r->lines[1].amount_cents, 0);
  EXPECT_EQ(r->lines[1].description, "Design work");  // the entry's own

  DraftInput unpriced = draft_for("c3");
  unpriced.lines = {time_line("e4")};
  EXPECT_EQ(message(unpriced), "Set an hourly rate for Unpriced or its client before invoicing");
  // A rate on the line is enough by itself, even where project and client have none.
  unpriced.lines = {time_line("e4", 15000)};
  EXPECT_TRUE(validate(unpriced));
}

TEST_F(DraftTest, OffersOnlyApprovedBillableTimeOfTheClientThatIsOnNoOtherInvoice) {
  // Each of these entries fails just one condition, so a check dropped from validation lets
  // exactly one of them through.
  add_entry("pending", "p1", kSep29, kHour, "pending", true);
  add_entry("unbillable", "p1", kSep29, kHour, "approved", false);
  add_entry("deleted", "p1", kSep29, kHour, "approved", true, 5);
  add_billable("other-client", "p2", kSep29, kHour);
  add_billable("billed", "p1", kSep29, kHour);
  // The update needs the entry "billed" to exist already; run before it was added, it would match
  // no row and leave the entry free.
  exec(R"sql(INSERT INTO invoices (id, client_id, client_name, currency, status, created_at, updated_at)
             VALUES ('inv-x', 'c1', 'Acme', 'USD', 'draft', 1, 1);
             UPDATE time_entries SET invoice_id = 'inv-x' WHERE id = 'billed';)sql");
  // Approved and free to bill, but with a length of zero, so it gets past the availability check
  // and must be stopped by the duration check.
  add_billable("bad-duration", "p1", kSep29, 0);

  // The reasons differ but the user sees one message; "missing" was never stored and is answered
  // like the rest.
  for (const char* entry : {"pending", "unbillable", "deleted", "other-client", "billed", "missing"}) {
    DraftInput d = draft_for("c1");
    d.lines = {time_line(entry)};
    EXPECT_EQ(message(d),
              "A time entry is no longer available to invoice (it may be on another invoice or changed)")
        << entry;
  }
  DraftInput own = draft_for("c1");
  // With its own id set, the draft may keep an entry already linked to it. The same entry was
  // refused above for a draft without an id.
  own.id = "inv-x";
  own.lines = {time_line("billed")};
  EXPECT_TRUE(validate(own)) << "a stored draft keeps its own entries";

  DraftInput zero = draft_for("c1");
  zero.lines = {time_line("bad-duration")};
  EXPECT_EQ(message(zero), "A time entry has an invalid duration");
}

// Amounts are rounded to whole cents with halves up: 1 x 50 / 100 is 0.5 and gives 1. In the last
// case quantity and rate are each within bounds, but the product is 100,000,000,000 cents, one
// cent over the cap.
TEST(LineAmount, BoundsQuantityRateAndProduct) {
  struct Case {
    std::int64_t q, r;
    std::optional<std::int64_t> amount;
    const char* message;
  } cases[] = {
      {150, 12550, 18825, ""},
      {1, 50, 1, ""},
      {33, 10000, 3300, ""},
      {99'999'999, 10000, 9'999'999'900, ""},
      {0, 100, std::nullopt, "Quantity must be greater than zero"},
      {-5, 100, std::nullopt, "Quantity must be greater than zero"},
      {1'000'000'001, 100, std::nullopt, "Quantity must be greater than zero"},
      {100, -1, std::nullopt, "Rate must be between $0.00 and $10,000,000.00"},
      {100, 1'000'000'001, std::nullopt, "Rate must be between $0.00 and $10,000,000.00"},
      {1'000'000'000, 10000, std::nullopt, "A line amount can be at most $999,999,999.99"},
  };
  for (const auto& c : cases) {
    auto r = line_amount(c.q, c.r);
    // An expected amount marks a case that must succeed; without one, the message is compared
    // instead.
    if (c.amount) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, *c.amount);
    } else {
      ASSERT_FALSE(r) << c.q << " x " << c.r;
      EXPECT_EQ(r.error(), c.message);
    }
  }
}

// Where several fields are absent, the first one missing is named: with just clientId given, that
// is billToName. A repeated key is reported ahead of missing ones, so parsing has to keep both
// copies for the decoder to see.
TEST(DraftDecoding, AnswersTheDecoderReasonInsideTheShellsMessage) {
  auto args = [](const char* text) { return json::parse_text(text).value(); };
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {R"({"draft":null})",
       "invalid args `draft` for command `quote_invoice`: invalid type: null, expected struct DraftInput"},
      {R"({})", "invalid args `draft` for command `quote_invoice`: missing field `draft`"},
      {R"({"draft":{"clientId":"c1"}})",
       "invalid args `draft` for command `quote_invoice`: missing field `billToName`"},
      {R"({"draft":{"clientId":"c1","clientId":"c2"}})",
       "invalid args `draft` for command `quote_invoice`: duplicate field `clientId`"},
      {R"({"draft":{"clientId":"c","billToName":"A","fromName":"","fromAddress":"","issueDate":"2026-09-29",
           "termsDays":1.5,"lines":[]}})",
       "invalid args `draft` for command `quote_invoice`: invalid type: floating point `1.5`, expected i64"},
      {R"({"draft":{"clientId":"c","billToName":"A","fromName":"","fromAddress":"","issueDate":"2026-09-29",
           "termsDays":1,"lines":[{"kind":"time"}]}})",
       "invalid args `draft` for command `quote_invoice`: missing field `description`"},
  };
  for (const auto& c : cases) {
    auto r = decode_draft_arg(args(c.args), "quote_invoice");
    ASSERT_FALSE(r) << c.args;
    EXPECT_EQ(r.error(), c.message);
  }

  // Covers what decoding tolerates: a null id or unit, optional fields left out, and an unknown
  // field, "extra", which is ignored.
  auto ok = decode_draft_arg(args(R"({"draft":{"id":null,"clientId":"c","billToName":"A","fromName":"",
      "fromAddress":"","issueDate":"2026-09-29","termsDays":-1,"extra":true,
      "lines":[{"kind":"manual","description":"d","quantityHundredths":150,"unit":null,"rateCents":12550}]}})"),
                             "quote_invoice");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_FALSE(ok->id);
  EXPECT_EQ(ok->terms_days, -1) << "negative terms pass decoding and are refused by validation";
  EXPECT_EQ(ok->lines.at(0).quantity_hundredths, 150);
}

}  // namespace
}  // namespace invoices
