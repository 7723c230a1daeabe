/*
 * Tests saving invoice drafts and listing billable time through the command layer, with two
 * fixtures that fill the database in SetUp. The save tests check the returned JSON and also read
 * the tables directly, so a wrong answer and a wrong write show up separately. Tests of refused
 * saves compare what is stored afterwards with what was there before. The listing tests use
 * entries placed at the edges of the range, with and without a rate, and on or off an invoice.
 */
#include "invoices/drafts.h"

#include <gtest/gtest.h>

#include "invoices/commands.h"
#include "invoices/test_support/fixture.h"

namespace invoices {
namespace {

using testing::kHour;
using testing::kSep29;

class SaveDraftTest : public testing::InvoiceFixture {
 protected:
  void SetUp() override {
    // The project has no rate of its own, so the client's 100.0 an hour applies and each one-hour
    // entry comes to 10000 cents.
    add_client("c1", "Acme", 100.0);
    add_project("p1", "c1", "Website");
    add_billable("e1", "p1", kSep29, kHour);
    add_billable("e2", "p1", kSep29 + kHour, kHour);
    add_billable("e3", "p1", kSep29 + 2 * kHour, kHour);
  }

  nlohmann::ordered_json save(const DraftInput& d) {
    auto r = commands::save_invoice_draft(access_, d);
    // gtest evaluates the streamed error() only when the expectation fails, so it is not read from
    // a result that holds a value. After a failure the test goes on with a null JSON value.
    EXPECT_TRUE(r) << r.error();
    return r ? *r : nlohmann::ordered_json();
  }

  std::string save_error(const DraftInput& d) {
    auto r = commands::save_invoice_draft(access_, d);
    EXPECT_FALSE(r);
    // An unexpected success gives an empty string, so the caller's comparison with a message fails
    // as well.
    return r ? std::string() : r.error();
  }

  // Everything a save may touch, to compare before and after a failed one.
  std::string stored_state() {
    std::string out;
    // Rows are tagged i, l or e and sorted by tag and key, so equal contents give equal text. Line
    // keys sort as text, position 10 before position 2, which does no harm because both snapshots
    // sort the same way.
    auto st = conn().query(R"sql(
      SELECT 'i', id, total_cents, updated_at, status FROM invoices
      UNION ALL SELECT 'l', invoice_id || ':' || position, amount_cents, entry_id, id FROM invoice_lines
      UNION ALL SELECT 'e', id, 0, invoice_id, '' FROM time_entries
      ORDER BY 1, 2)sql");
    EXPECT_TRUE(st);
    while (st->step().value_or(false)) {
      // The ~ keeps a NULL, such as the invoice_id of an unlinked entry, apart from empty text.
      for (int i = 0; i < 5; ++i) out += (st->is_null(i) ? "~" : st->get_text(i)) + "|";
      out += "\n";
    }
    return out;
  }
};

TEST_F(SaveDraftTest, StoresTheDraftWithItsLinesAndLinksItsEntries) {
  DraftInput d = draft_for("c1");
  d.lines = {time_line("e1"), manual_line("Hosting", 100, 2500), time_line("e2")};
  now_ = 1000;
  auto saved = save(d);
  const std::string id = saved["id"];
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(saved["status"], "draft");
  EXPECT_EQ(saved["createdAt"], 1000);
  // A quantity of 100 hundredths at 2500 cents is 2500; the entries on either side add 10000 each.
  EXPECT_EQ(saved["totalCents"], 10000 + 2500 + 10000);
  ASSERT_EQ(saved["lines"].size(), 3u);
  EXPECT_EQ(saved["lines"][1]["description"], "Hosting");
  EXPECT_EQ(saved["lines"][2]["entryId"], "e2");
  EXPECT_EQ(entry_invoice("e1"), id);
  EXPECT_EQ(entry_invoice("e2"), id);
  EXPECT_FALSE(entry_invoice("e3"));
  EXPECT_EQ(notifications_, 1);

  // A later save replaces lines and links; the row keeps its identity.
  d.id = id;
  // Covers three cases in one save: e3 is newly linked, e1 stays linked but moves from position 0
  // to 1, and e2 is dropped.
  d.lines = {time_line("e3"), time_line("e1")};
  now_ = 2000;
  auto resaved = save(d);
  EXPECT_EQ(resaved["createdAt"], 1000);
  EXPECT_EQ(count("SELECT updated_at FROM invoices"), 2000);
  EXPECT_EQ(resaved["lines"][0]["entryId"], "e3");
  EXPECT_FALSE(entry_invoice("e2")) << "an entry no longer listed is released";
  EXPECT_EQ(entry_invoice("e3"), id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_lines"), 2);
  // Positions count from 0, so two lines end at 1; a line left over from the first save would show
  // up here as position 2.
  EXPECT_EQ(count("SELECT MAX(position) FROM invoice_lines"), 1);
  EXPECT_EQ(notifications_, 2);

  // The protected entry cannot be edited while billed.
  EXPECT_FALSE(conn().exec("UPDATE time_entries SET description = 'x' WHERE id = 'e1'"));
}

TEST_F(SaveDraftTest, ANewDraftSentTwiceBillsItsTimeOnlyOnce) {
  DraftInput manual = draft_for("c1");
  manual.lines = {manual_line("Setup", 100, 100)};
  // Neither save carries an id, so each creates its own invoice; manual lines claim no entry and
  // nothing stops the repeat.
  auto a = save(manual), b = save(manual);
  EXPECT_NE(a["id"], b["id"]);

  DraftInput timed = draft_for("c1");
  timed.lines = {time_line("e1")};
  save(timed);
  EXPECT_EQ(save_error(timed),
            "A time entry is no longer available to invoice (it may be on another invoice or changed)");
  // Two manual invoices and one timed one: the refused repeat left no row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 3);
}

TEST_F(SaveDraftTest, RefusesUnknownAndFinalizedInvoicesAndChangesNothing) {
  DraftInput d = draft_for("c1");
  d.lines = {time_line("e1")};
  const std::string id = save(d)["id"];
  exec("UPDATE invoices SET status = 'open', number = 'INV-2026-0001' WHERE id = '" + id + "'");
  const std::string before = stored_state();
  // Read after the setup save, which sends a notification of its own.
  const int notified = notifications_;

  d.id = id;
  d.lines = {time_line("e2")};
  EXPECT_EQ(save_error(d), "Only drafts can be edited");
  d.id = "missing";
  EXPECT_EQ(save_error(d), "Invoice not found");
  EXPECT_EQ(stored_state(), before);
  EXPECT_EQ(notifications_, notified);
}

TEST_F(SaveDraftTest, AFailureOnALateLineLeavesTheStoredDraftAsItWas) {
  DraftInput d = draft_for("c1");
  d.lines = {time_line("e1"), time_line("e2")};
  d.id = save(d)["id"].get<std::string>();
  const std::string before = stored_state();

  d.lines.clear();
  d.lines.push_back(time_line("e3"));
  for (int i = 1; i < 299; ++i) d.lines.push_back(manual_line("Line", 100, 100));
  // The rate is one cent over the limit of 1,000,000,000 cents. It sits last, after one time line
  // and 298 manual ones, so that a save writing line by line would already have replaced much of
  // the stored draft.
  d.lines.push_back(manual_line("Too dear", 100, 1'000'000'001));
  ASSERT_EQ(d.lines.size(), 300u);
  EXPECT_EQ(save_error(d), "Rate must be between $0.00 and $10,000,000.00");
  EXPECT_EQ(stored_state(), before);
}

// SQLite runs the trigger inside the INSERT that fires it, so e2 changes hands in the middle of
// the save. By listing e1 first, the test also shows that a link made before the failure is
// undone.
TEST_F(SaveDraftTest, ATimeRowChangedUnderTheSaveRollsItBack) {
  // The entry qualifies for pricing inside the save but is already linked
  // elsewhere by the time its link is written: the guard on the link catches
  // what the check alone would miss.
  exec(R"sql(
    INSERT INTO invoices (id, client_id, client_name, currency, status, created_at, updated_at)
    VALUES ('other', 'c1', 'Acme', 'USD', 'draft', 1, 1);
    CREATE TRIGGER steal AFTER INSERT ON invoice_lines WHEN new.entry_id = 'e2'
    BEGIN UPDATE time_entries SET invoice_id = 'other' WHERE id = 'e2'; END;)sql");
  DraftInput d = draft_for("c1");
  d.lines = {time_line("e1"), time_line("e2")};
  EXPECT_EQ(save_error(d), "Time changed while saving the invoice");
  EXPECT_FALSE(entry_invoice("e1"));
  // The one invoice left is 'other', inserted by the test itself.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);
}

class BillableTest : public testing::InvoiceFixture {
 protected:
  void SetUp() override {
    // Without a client rate, only a project's own rate can price an entry, which leaves the entry
    // in "unrated" with no price.
    add_client("c1", "Acme", std::nullopt);
    add_project("rated", "c1", "Rated", 150.0);
    add_project("unrated", "c1", "Unrated");
    add_project("gone", "c1", "Deleted project", 90.0);
    exec("UPDATE projects SET deleted_at = 9 WHERE id = 'gone'");
    add_billable("at-start", "rated", kSep29, 90 * 60'000);
    add_billable("no-rate", "unrated", kSep29 + kHour, kHour);
    // Starts exactly at the end of the range used in the first test, where it must be left out;
    // the ranges of 20 hours include it.
    add_billable("at-end", "rated", kSep29 + 10 * kHour, kHour);
    add_billable("of-deleted-project", "gone", kSep29, kHour);
    add_entry("pending", "rated", kSep29, kHour, "pending", true);
  }

  nlohmann::ordered_json list(std::uint64_t start, std::uint64_t end,
                              std::optional<std::string> invoice = {}) {
    auto r = commands::list_billable_entries(access_, "c1", start, end, invoice);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : nlohmann::ordered_json::array();
  }
};

TEST_F(BillableTest, ListsTheRangeStartInclusiveEndExclusiveWithPrices) {
  auto rows = list(kSep29, kSep29 + 10 * kHour);
  ASSERT_EQ(rows.size(), 2u);
  // Comparing the dumped text also fixes the order of the keys. The 5,400,000 ms between start and
  // end are 1.5 hours, so 150 hundredths at 15000 cents give 22500.
  EXPECT_EQ(rows[0].dump(),
            R"({"entryId":"at-start","projectId":"rated","projectName":"Rated","description":"Design work",)"
            R"("startedAt":1790676000000,"endedAt":1790681400000,"quantityHundredths":150,"rateCents":15000,)"
            R"("amountCents":22500,"onThisInvoice":false})");
  EXPECT_EQ(rows[1]["entryId"], "no-rate");
  // An entry without a rate is still listed, with null prices rather than zeros.
  EXPECT_TRUE(rows[1]["rateCents"].is_null());
  EXPECT_TRUE(rows[1]["amountCents"].is_null());
  EXPECT_EQ(notifications_, 0);
}

TEST_F(BillableTest, ShowsTheDraftsOwnEntriesOnlyWhenAskedFor) {
  DraftInput d = draft_for("c1");
  d.lines = {time_line("at-start")};
  auto saved = commands::save_invoice_draft(access_, d);
  ASSERT_TRUE(saved) << saved.error();
  const std::string id = (*saved)["id"];
  exec(R"sql(INSERT INTO invoices (id, client_id, client_name, currency, status, created_at, updated_at)
             VALUES ('elsewhere', 'c1', 'Acme', 'USD', 'draft', 1, 1);
             UPDATE time_entries SET invoice_id = 'elsewhere' WHERE id = 'no-rate';)sql");

  // at-start is on the draft and no-rate on 'elsewhere', so only at-end is unbilled.
  auto unbilled = list(kSep29, kSep29 + 20 * kHour);
  ASSERT_EQ(unbilled.size(), 1u);
  EXPECT_EQ(unbilled[0]["entryId"], "at-end");

  // Passing the draft's id brings back its own at-start but not no-rate, which belongs to the
  // other invoice.
  auto with_own = list(kSep29, kSep29 + 20 * kHour, id);
  ASSERT_EQ(with_own.size(), 2u);
  EXPECT_EQ(with_own[0]["entryId"], "at-start");
  EXPECT_EQ(with_own[0]["onThisInvoice"], true);
  EXPECT_EQ(with_own[1]["onThisInvoice"], false);
}

TEST_F(BillableTest, RefusesEmptyInvertedAndOversizedRanges) {
  // An empty range, an inverted one, and an end of 2^63, one more than a signed 64-bit integer can
  // hold. The largest value that fits, 2^63 - 1, is accepted below.
  const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
      {kSep29, kSep29}, {kSep29 + 1, kSep29}, {0, 9'223'372'036'854'775'808ull}};
  for (auto [start, end] : ranges) {
    auto r = commands::list_billable_entries(access_, "c1", start, end, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Choose a valid date range");
  }
  EXPECT_TRUE(commands::list_billable_entries(access_, "c1", 0, 9'223'372'036'854'775'807ull, std::nullopt));
  exec("UPDATE clients SET deleted_at = 5");
  // A deleted client gives an empty list, not an error.
  EXPECT_EQ(list(0, 9'223'372'036'854'775'807ull).size(), 0u);
}

TEST_F(BillableTest, APoisonedReaderAnswersItsText) {
  reader_poisoned_ = true;
  // The range 0 to 1 is valid, so the error can only come from the poisoned reader.
  auto r = commands::list_billable_entries(access_, "c1", 0, 1, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace invoices
