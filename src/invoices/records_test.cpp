#include "invoices/records.h"

#include <gtest/gtest.h>

#include "invoices/commands.h"
#include "invoices/test_support/fixture.h"

namespace invoices {
namespace {

class RecordsTest : public testing::InvoiceFixture {
 protected:
  void add_invoice(const std::string& id, std::int64_t created_at, std::optional<std::int64_t> issued_at) {
    auto r = conn().execute(R"sql(
      INSERT INTO invoices (id, client_id, client_name, currency, status, number, issued_at, created_at, updated_at)
      VALUES (?1, 'c1', 'Acme', 'USD', ?2, ?3, ?4, ?5, ?5))sql",
                            id, issued_at ? "open" : "draft",
                            issued_at ? std::optional<std::string>("INV-" + id) : std::nullopt, issued_at,
                            created_at);
    ASSERT_TRUE(r) << r.error();
  }
};

TEST_F(RecordsTest, ListsIssuedInvoicesByIssueTimeAndDraftsByCreationNewestFirst) {
  auto empty = commands::list_invoices(access_);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->dump(), "[]");

  add_invoice("a-old-draft", 100, std::nullopt);
  add_invoice("b-issued-late", 50, 300);
  add_invoice("c-new-draft", 200, std::nullopt);
  add_invoice("d-same-time", 300, std::nullopt);
  auto list = commands::list_invoices(access_);
  ASSERT_TRUE(list) << list.error();
  std::vector<std::string> ids;
  for (const auto& s : *list) ids.push_back(s["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"d-same-time", "b-issued-late", "c-new-draft", "a-old-draft"}));
  EXPECT_EQ(
      (*list)[3].dump(),
      R"({"id":"a-old-draft","number":null,"clientId":"c1","clientName":"Acme","status":"draft",)"
      R"("currency":"USD","issueDate":null,"dueDate":null,"totalCents":0,"createdAt":100,"issuedAt":null,)"
      R"("paidAt":null})");
}

TEST_F(RecordsTest, ReadsAnInvoiceWithItsLinesInPositionOrderAndEveryMemberWritten) {
  add_invoice("inv", 100, std::nullopt);
  exec(R"sql(
    UPDATE invoices SET terms_days = 30, from_name = 'Me', from_address = 'Here', subject = 'S' WHERE id = 'inv';
    INSERT INTO invoice_lines (id, invoice_id, position, kind, entry_id, project_name, description, started_at,
                               ended_at, quantity_hundredths, unit, rate_cents, amount_cents)
    VALUES ('l2', 'inv', 1, 'manual', NULL, '', 'Hosting', NULL, NULL, 150, 'mo', 12550, 18825),
           ('l1', 'inv', 0, 'time', 'e1', 'Website', 'Design', 10, 3600010, 100, 'hrs', 9550, 9550);)sql");
  auto inv = commands::get_invoice(access_, "inv");
  ASSERT_TRUE(inv) << inv.error();
  EXPECT_EQ(
      inv->dump(),
      R"({"id":"inv","number":null,"clientId":"c1","clientName":"Acme","status":"draft","currency":"USD",)"
      R"("issueDate":null,"dueDate":null,"totalCents":0,"createdAt":100,"issuedAt":null,"paidAt":null,)"
      R"("billToEmail":null,"billToAddress":null,"fromName":"Me","fromAddress":"Here","fromEmail":null,)"
      R"("fromPhone":null,"termsDays":30,"subject":"S","notes":null,"paymentInstructions":null,"lines":[)"
      R"({"id":"l1","kind":"time","entryId":"e1","projectName":"Website","description":"Design",)"
      R"("startedAt":10,"endedAt":3600010,"quantityHundredths":100,"unit":"hrs","rateCents":9550,)"
      R"("amountCents":9550},)"
      R"({"id":"l2","kind":"manual","entryId":null,"projectName":"","description":"Hosting",)"
      R"("startedAt":null,"endedAt":null,"quantityHundredths":150,"unit":"mo","rateCents":12550,)"
      R"("amountCents":18825}]})");
}

TEST_F(RecordsTest, AnUnreadableHeaderIsNotFoundWhileABadLineIsADatabaseError) {
  EXPECT_EQ(commands::get_invoice(access_, "missing").error(), "Invoice not found");

  add_invoice("no-lines", 1, std::nullopt);
  EXPECT_EQ((*commands::get_invoice(access_, "no-lines"))["lines"].dump(), "[]");

  add_invoice("bad-header", 1, std::nullopt);
  exec("UPDATE invoices SET total_cents = 'lots' WHERE id = 'bad-header'");
  EXPECT_EQ(commands::get_invoice(access_, "bad-header").error(), "Invoice not found");

  add_invoice("bad-line", 1, std::nullopt);
  exec(R"sql(INSERT INTO invoice_lines (id, invoice_id, position, kind, description, quantity_hundredths,
                                         rate_cents, amount_cents)
             VALUES ('x', 'bad-line', 0, 'manual', 'd', 'many', 1, 1))sql");
  auto r = commands::get_invoice(access_, "bad-line");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error(), "Invoice not found");
  EXPECT_TRUE(r.error().find("quantity_hundredths") != std::string::npos) << r.error();

  reader_poisoned_ = true;
  EXPECT_EQ(commands::list_invoices(access_).error(), "poisoned lock: another task failed inside");
}

// The words are the tables' texts: each reads back to its value and is
// written as it was read; another word is refused.
TEST(InvoiceWords, EveryWordRoundTripsAndOthersAreRefused) {
  const std::vector<std::string_view> statuses{"draft", "open", "paid", "void"};
  const std::vector<std::string_view> kinds{"time", "retainer", "manual"};
  ASSERT_EQ(std::vector<std::string_view>(kInvoiceStatusWords.begin(), kInvoiceStatusWords.end()), statuses);
  ASSERT_EQ(std::vector<std::string_view>(kLineKindWords.begin(), kLineKindWords.end()), kinds);
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const auto status = parse_invoice_status(statuses[i]).value();
    EXPECT_EQ(status, static_cast<InvoiceStatus>(i));
    EXPECT_EQ(word(status), statuses[i]);
  }
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto kind = parse_line_kind(kinds[i]).value();
    EXPECT_EQ(kind, static_cast<LineKind>(i));
    EXPECT_EQ(word(kind), kinds[i]);
  }
  EXPECT_EQ(parse_invoice_status("sent").error(), "unknown invoice status sent");
  EXPECT_EQ(parse_line_kind("Manual").error(), "unknown line kind Manual");
}

}  // namespace
}  // namespace invoices
