/*
 * Tests the life of an invoice through the commands, from finalizing and redrawing its PDF to
 * paying, voiding and deleting it. Most tests save a draft with draft_with, run commands on it,
 * and then read status, number counter and entry links straight from the database. One test calls
 * begin_finalize and complete_finalize itself in order to change the draft between them. The PDF
 * tests write the stored bytes to a file and check the text that is extracted from it.
 */
#include "invoices/lifecycle.h"

#include <gtest/gtest.h>

#include "invoices/commands.h"
#include "invoices/numbering.h"
#include "invoices/test_support/fixture.h"
#include "invoices/test_support/poppler.h"

namespace invoices {
namespace {

using testing::contains;
using testing::kHour;
using testing::kSep29;

class LifecycleTest : public testing::InvoiceFixture {
 protected:
  void SetUp() override {
    add_client("c1", "Acme", 95.5);
    add_project("p1", "c1", "Website");
    // One minute is not a whole number of hundredths of an hour, so a line for e1 brings rounding
    // into the total.
    add_billable("e1", "p1", kSep29, 60'000);
    add_billable("e2", "p1", kSep29 + kHour, kHour);
  }

  std::string save(DraftInput d) {
    auto r = commands::save_invoice_draft(access_, d);
    EXPECT_TRUE(r) << r.error();
    // After a failed save the test goes on with an empty id.
    return r ? (*r)["id"].get<std::string>() : "";
  }

  // The default date puts drafts in 2026, which is why the expected numbers begin with INV-2026.
  std::string draft_with(const std::vector<LineInput>& lines, const std::string& issue_date = "2026-09-29") {
    DraftInput d = draft_for("c1");
    d.issue_date = issue_date;
    d.lines = lines;
    return save(d);
  }

  std::string error_of(const commands::JsonResult& r) {
    EXPECT_FALSE(r);
    return r ? std::string() : r.error();
  }

  std::string status(const std::string& id) {
    auto r = conn().query_value<std::string>("SELECT status FROM invoices WHERE id = ?1", id);
    // Also the answer for a deleted invoice, so tests can check a deletion by comparing text.
    return r ? *r : "(missing)";
  }

  std::int64_t counter(int year) { return read_next_number_for(year); }
  std::int64_t read_next_number_for(int year) {
    auto r = conn().query_optional<std::int64_t>("SELECT next_number FROM invoice_sequences WHERE year = ?1",
                                                 year);
    // A year without a row has issued no number yet and reads as 1. The outer value is the query's
    // result and the inner one the optional row, hence the double dereference.
    return r && *r ? **r : 1;
  }
};

TEST_F(LifecycleTest, FinalizingNumbersFreezesAndStoresTheRenderedInvoice) {
  const std::string id = draft_with({time_line("e1"), manual_line("Hosting", 150, 12550)}, "2026-12-31");
  now_ = 1'830'000'000'000;  // in 2027: the year comes from the issue date
  const int notified = notifications_;
  auto r = commands::finalize_invoice(access_, id);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["number"], "INV-2026-0001");
  EXPECT_EQ((*r)["status"], "open");
  EXPECT_EQ((*r)["issuedAt"], now_);
  // e1 lasts 1/60 hour, rounded to 2 hundredths: at 9550 cents that is 191. The manual line is 1.5
  // times 12550, or 18825, and the two add up to 19016.
  EXPECT_EQ((*r)["totalCents"], 19016);
  EXPECT_EQ(notifications_, notified + 1);
  EXPECT_EQ(counter(2026), 2);
  EXPECT_EQ(entry_invoice("e1"), id) << "finalizing keeps the time linked";
  // The \n in this raw string is the two-character JSON escape, not a line break.
  EXPECT_EQ(conn().query_value<std::string>("SELECT issuer_json FROM invoices").value(),
            R"({"name":"Kestrel Design Studio","address":"221 Larkspur Lane\nPortland, OR 97205",)"
            R"("email":null,"phone":null})");

  auto pdf = commands::get_invoice_pdf(access_, id);
  ASSERT_TRUE(pdf) << pdf.error();
  const std::string path = db_.dir().file("finalized.pdf");
  testing::write_file(path, *pdf);
  auto facts = testing::inspect_pdf(path);
  EXPECT_TRUE(contains(facts.info, "Title:           INV-2026-0001")) << facts.info;
  // 612 by 792 points is US Letter, 8.5 by 11 inches at 72 points an inch.
  EXPECT_TRUE(contains(facts.info, "612 x 792 pts")) << facts.info;
  EXPECT_TRUE(contains(facts.info, "Pages:           1")) << facts.info;
  // In a PDF, a font embedded as a subset has a tag and a plus sign before its name, so the +
  // shows that only part of the font is embedded.
  EXPECT_TRUE(contains(facts.fonts, "+NotoSans-Regular")) << facts.fonts;
  EXPECT_TRUE(contains(facts.fonts, "+NotoSans-Bold")) << facts.fonts;
  EXPECT_TRUE(contains(facts.text, "Amount Due")) << facts.text;
  EXPECT_TRUE(contains(facts.text, "$190.16")) << facts.text;
  EXPECT_TRUE(contains(facts.text, "Page 1 of 1")) << facts.text;
  EXPECT_TRUE(contains(facts.text, "Invoice: INV-2026-0001")) << facts.text;
  EXPECT_FALSE(contains(facts.text, "DRAFT")) << facts.text;

  EXPECT_EQ(error_of(commands::finalize_invoice(access_, id)), "Only drafts can be finalized");
  // The refused second attempt has not used up a number.
  EXPECT_EQ(counter(2026), 2);
}

TEST_F(LifecycleTest, AnIssuedInvoiceWhosePdfIsGoneSaysSoAndIsDrawnAgain) {
  const std::string draft = draft_with({manual_line("Setup", 100, 5000)});
  EXPECT_EQ(error_of(commands::get_invoice_pdf(access_, draft)), kNotFinalizedNoPdf);
  EXPECT_EQ(error_of(commands::redraw_invoice_pdf(access_, draft)), kNotFinalizedNoPdf);

  ASSERT_TRUE(commands::finalize_invoice(access_, draft));
  // Clears only the PDF; the invoice stays open and keeps its number, the state in which a redraw
  // is allowed.
  exec("UPDATE invoices SET pdf = NULL");
  EXPECT_EQ(error_of(commands::get_invoice_pdf(access_, draft)), kIssuedPdfMissing);

  auto redrawn = commands::redraw_invoice_pdf(access_, draft);
  ASSERT_TRUE(redrawn) << redrawn.error();
  // The redraw reuses the stored number and does not allocate a new one.
  EXPECT_EQ((*redrawn)["number"], "INV-2026-0001");
  auto pdf = commands::get_invoice_pdf(access_, draft);
  ASSERT_TRUE(pdf) << pdf.error();
  const std::string path = db_.dir().file("redrawn.pdf");
  testing::write_file(path, *pdf);
  auto facts = testing::inspect_pdf(path);
  EXPECT_TRUE(contains(facts.text, "Invoice: INV-2026-0001")) << facts.text;
  EXPECT_FALSE(contains(facts.text, "DRAFT")) << facts.text;

  // A stored PDF is the invoice's own: a second redraw leaves it as it is.
  exec("UPDATE invoices SET pdf = X'25504446'");
  ASSERT_TRUE(commands::redraw_invoice_pdf(access_, draft));
  // The stored PDF was replaced by just these four bytes, so a redraw that overwrote it would
  // return a whole document here.
  EXPECT_EQ(commands::get_invoice_pdf(access_, draft).value(),
            (std::vector<std::uint8_t>{'%', 'P', 'D', 'F'}));
  EXPECT_EQ(error_of(commands::redraw_invoice_pdf(access_, "missing")), kInvoiceNotFound);
}

TEST_F(LifecycleTest, RefusesDraftsThatAreNotReadyInTheFixedOrder) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
    const char* message;
  };
  // The first two cases break a later rule as well, an empty address or name, so they pass only if
  // the earlier check answers first. The others break one rule each.
  const Case cases[] = {
      {"no lines",
       [&](const std::string& id) {
         exec("DELETE FROM invoice_lines WHERE invoice_id = '" + id + "'");
         exec("UPDATE invoices SET from_address = ''");
       },
       "Add at least one line item"},
      {"zero total", [&](const std::string&) { exec("UPDATE invoices SET total_cents = 0, from_name = ''"); },
       "The invoice total must be greater than $0.00"},
      {"empty From address", [&](const std::string&) { exec("UPDATE invoices SET from_address = ''"); },
       "Add your business name and address in the From section before finalizing"},
      {"empty From name", [&](const std::string&) { exec("UPDATE invoices SET from_name = ''"); },
       "Add your business name and address in the From section before finalizing"},
      {"no issue date", [&](const std::string&) { exec("UPDATE invoices SET issue_date = NULL"); },
       "Set an issue date"},
      {"unreadable issue date",
       [&](const std::string&) { exec("UPDATE invoices SET issue_date = '29/09/2026'"); },
       "Dates must look like 2026-09-29"},
  };
  for (const auto& c : cases) {
    // The spoiling updates mostly have no WHERE clause, so each case needs its own draft to be the
    // only invoice.
    exec("DELETE FROM invoice_lines; UPDATE time_entries SET invoice_id = NULL; DELETE FROM invoices;");
    const std::string id = draft_with({manual_line("Setup", 100, 5000)});
    c.spoil(id);
    EXPECT_EQ(error_of(commands::finalize_invoice(access_, id)), c.message) << c.name;
    EXPECT_EQ(status(id), "draft") << c.name;
  }
  // The sequence table is still empty, so none of the refused drafts reached the allocation of a
  // number.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_sequences"), 0) << "no number was used";
  EXPECT_EQ(error_of(commands::finalize_invoice(access_, "missing")), "Invoice not found");
}

TEST_F(LifecycleTest, AFailedRenderLeavesTheDraftAndTheNumberForTheNextTry) {
  const std::string first = draft_with({manual_line("Setup", 100, 5000)});
  exec("UPDATE invoice_profile SET logo = X'89504E470D0A1A0A0000', logo_mime = 'image/png'");
  const int notified = notifications_;
  // The stored logo is the PNG signature followed by two zero bytes: it looks like a PNG but
  // cannot be decoded. It was written with SQL because prepare_logo would refuse it.
  auto failed = commands::finalize_invoice(access_, first);
  ASSERT_FALSE(failed);
  // Only the start is compared, since the rest of the message depends on the decoder.
  EXPECT_TRUE(failed.error().starts_with("Could not decode the logo image: ")) << failed.error();
  EXPECT_EQ(status(first), "draft");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE number IS NOT NULL OR pdf IS NOT NULL"), 0);
  // The render fails between the two finalize steps, when the number has been peeked at but not
  // allocated.
  EXPECT_EQ(counter(2026), 1);
  EXPECT_EQ(notifications_, notified);

  exec("UPDATE invoice_profile SET logo = NULL, logo_mime = NULL");
  auto ok = commands::finalize_invoice(access_, first);
  ASSERT_TRUE(ok) << ok.error();
  // The second try gets the number that the failed one had been shown.
  EXPECT_EQ((*ok)["number"], "INV-2026-0001");
}

TEST_F(LifecycleTest, ADraftChangedWhileItsPdfIsDrawnIsNotStoredFromTheOldDrawing) {
  const std::string id = draft_with({manual_line("Setup", 100, 5000)});
  // Calling the two steps directly leaves a gap between them in which the draft can be edited, as
  // another task could do during the drawing.
  auto snapshot = begin_finalize(conn(), id);
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(snapshot->number, "INV-2026-0001");
  // Four bytes will do, because complete_finalize stores the PDF without reading it.
  const std::vector<std::uint8_t> pdf = {'%', 'P', 'D', 'F'};

  exec("UPDATE invoices SET subject = 'changed meanwhile'");
  auto stale = complete_finalize(conn(), *snapshot, pdf, 5);
  ASSERT_TRUE(stale) << stale.error();
  // The call itself succeeded; the empty optional inside says that the snapshot is out of date.
  EXPECT_FALSE(*stale);
  EXPECT_EQ(status(id), "draft");
  // The changed subject is noticed before a number is allocated, so the counter has not moved.
  EXPECT_EQ(counter(2026), 1);

  // Starting over, as a caller has to, takes a snapshot that includes the edit.
  snapshot = begin_finalize(conn(), id);
  ASSERT_TRUE(snapshot);
  auto done = complete_finalize(conn(), *snapshot, pdf, 5);
  ASSERT_TRUE(done && *done);
  EXPECT_EQ((*done)->number, "INV-2026-0001");
  EXPECT_EQ((*done)->subject, "changed meanwhile");
}

TEST_F(LifecycleTest, PaidUnpaidVoidAndDeleteFollowTheStatuses) {
  const std::string id = draft_with({time_line("e1"), time_line("e2")});
  // The message names the status that was required, not the one the invoice has.
  EXPECT_EQ(error_of(commands::set_invoice_paid(access_, id, true)), "Invoice is not open");
  ASSERT_TRUE(commands::finalize_invoice(access_, id));

  now_ = 5000;
  ASSERT_TRUE(commands::set_invoice_paid(access_, id, true));
  EXPECT_EQ(status(id), "paid");
  EXPECT_EQ(count("SELECT paid_at FROM invoices"), 5000);
  // While paid, the invoice can be neither voided nor deleted, nor paid a second time; the way
  // back leads through unpaid.
  EXPECT_EQ(error_of(commands::void_invoice(access_, id)),
            "Only open invoices can be voided; mark a paid invoice unpaid first");
  EXPECT_EQ(error_of(commands::delete_draft_invoice(access_, id)), "Only draft invoices can be deleted");
  EXPECT_EQ(error_of(commands::delete_void_invoice(access_, id)), "Only void invoices can be deleted");
  EXPECT_EQ(error_of(commands::set_invoice_paid(access_, id, true)), "Invoice is not open");

  ASSERT_TRUE(commands::set_invoice_paid(access_, id, false));
  EXPECT_EQ(status(id), "open");
  // Marking it unpaid clears paid_at but leaves the time of issue alone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE paid_at IS NULL AND issued_at IS NOT NULL"), 1);
  EXPECT_EQ(error_of(commands::set_invoice_paid(access_, id, false)), "Invoice is not paid");

  const int notified = notifications_;
  ASSERT_TRUE(commands::void_invoice(access_, id));
  EXPECT_EQ(notifications_, notified + 1);
  EXPECT_EQ(status(id), "void");
  EXPECT_FALSE(entry_invoice("e1"));
  auto voided = commands::get_invoice(access_, id);
  ASSERT_TRUE(voided);
  // Voiding cuts the link from line to entry as well as the one from entry to invoice.
  EXPECT_TRUE((*voided)["lines"][0]["entryId"].is_null());
  EXPECT_EQ((*voided)["lines"][0]["startedAt"], kSep29) << "lines keep their times";
  EXPECT_EQ((*voided)["number"], "INV-2026-0001");

  // The released time can be billed again.
  const std::string rebill = draft_with({time_line("e1")});
  // The void invoice still exists at this point, so it is voiding, not deletion, that makes the
  // time billable again.
  EXPECT_EQ(entry_invoice("e1"), rebill);

  ASSERT_TRUE(commands::delete_void_invoice(access_, id));
  EXPECT_EQ(status(id), "(missing)");
  // Limited to the deleted invoice's id, because the rebilled draft has a line of its own.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_lines WHERE invoice_id = '" + id + "'"), 0);
  EXPECT_EQ(error_of(commands::delete_void_invoice(access_, id)), "Invoice not found");
}

TEST_F(LifecycleTest, ADeletedVoidInvoiceKeepsItsNumberOutOfUse) {
  const std::string id = draft_with({manual_line("Setup", 100, 5000)});
  ASSERT_TRUE(commands::finalize_invoice(access_, id));
  ASSERT_TRUE(commands::void_invoice(access_, id));
  ASSERT_TRUE(commands::delete_void_invoice(access_, id));

  // The invoice row is gone, so the refusal rests on what delete_void recorded when it retired the
  // number.
  auto lowered = set_next_number(conn(), 2026, 1);
  ASSERT_FALSE(lowered);
  EXPECT_EQ(lowered.error(), "INV-2026-0001 is already issued; choose a higher number");
  EXPECT_EQ(counter(2026), 2);

  const std::string next = draft_with({manual_line("Setup", 100, 5000)});
  auto r = commands::finalize_invoice(access_, next);
  ASSERT_TRUE(r) << r.error();
  // The next invoice takes 0002, leaving 0001 as a gap in the sequence.
  EXPECT_EQ((*r)["number"], "INV-2026-0002");
}

TEST_F(LifecycleTest, DeletingADraftReleasesItsTime) {
  const std::string id = draft_with({time_line("e1")});
  const int notified = notifications_;
  ASSERT_TRUE(commands::delete_draft_invoice(access_, id));
  EXPECT_EQ(notifications_, notified + 1);
  EXPECT_FALSE(entry_invoice("e1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_lines"), 0);
  // Deleting again finds no row, which gets the same message as an invoice that is not a draft.
  EXPECT_EQ(error_of(commands::delete_draft_invoice(access_, id)), "Only draft invoices can be deleted");
  // A refused command sends no notification.
  EXPECT_EQ(notifications_, notified + 1);
}

TEST_F(LifecycleTest, APoisonedStoreChangesNothing) {
  // Saved before the store is poisoned, since saving needs the store too.
  const std::string id = draft_with({manual_line("Setup", 100, 5000)});
  store_poisoned_ = true;
  // The list runs all five commands before the loop body starts, so the status check after the
  // loop covers their combined effect.
  for (auto r : {commands::finalize_invoice(access_, id), commands::set_invoice_paid(access_, id, true),
                 commands::void_invoice(access_, id), commands::delete_draft_invoice(access_, id),
                 commands::delete_void_invoice(access_, id)}) {
    EXPECT_EQ(error_of(r), "poisoned lock: another task failed inside");
  }
  // Reads through the connection directly, which still works while the commands are refused.
  EXPECT_EQ(status(id), "draft");
}

}  // namespace
}  // namespace invoices
