/*
 * Carries invoices from draft to open, paid and void, and deletes drafts and void ones. Finalizing
 * takes two calls: begin_finalize gathers a snapshot for the caller to render, and
 * complete_finalize reads the same data again and writes only if it still matches. The status an
 * invoice must have is tested in the UPDATE's WHERE clause or by a check just before the write.
 * TRY returns early on an error, so a transaction that has not reached commit leaves nothing
 * stored.
 */
#include "invoices/lifecycle.h"

#include <fmt/format.h>

#include "invoices/calendar_date.h"
#include "invoices/fail.h"
#include "invoices/numbering.h"
#include "invoices/profile.h"
#include "util/json_reader.h"
#include "util/try.h"

namespace invoices {
namespace {

using json::or_null;

// The order decides which message wins: a draft with a zero total and no business name reports the
// total. Both finalize steps call this before they dereference issue_date, which is set once the
// check has passed.
db::Result<void> check_finalizable(const Invoice& inv) {
  if (inv.status != InvoiceStatus::Draft) return fail("Only drafts can be finalized");
  if (inv.lines.empty()) return fail("Add at least one line item");
  if (inv.total_cents < 1) return fail("The invoice total must be greater than $0.00");
  if (inv.from_name.empty() || inv.from_address.empty()) {
    return fail("Add your business name and address in the From section before finalizing");
  }
  if (!inv.issue_date) return fail("Set an issue date");
  // Only tests that the date can be read; the callers parse it again for the year.
  TRY(parse_invoice_date(*inv.issue_date));
  return {};
}

// Releases the invoice's time, deletes its lines and the invoice itself.
db::Result<void> remove_invoice(db::Connection& conn, const std::string& id) {
  // Has no transaction of its own and relies on the one its callers open, so that time is not
  // released from an invoice that then fails to be deleted.
  TRY(conn.execute("UPDATE time_entries SET invoice_id = NULL WHERE invoice_id = ?1", id));
  TRY(conn.execute("DELETE FROM invoice_lines WHERE invoice_id = ?1", id));
  return conn.execute("DELETE FROM invoices WHERE id = ?1", id);
}

}  // namespace

std::string issuer_json(const Issuer& issuer) {
  json::Value j;
  j["name"] = issuer.name;
  j["address"] = issuer.address;
  j["email"] = or_null(issuer.email);
  j["phone"] = or_null(issuer.phone);
  return json::dump(j);
}

db::Result<FinalizeSnapshot> begin_finalize(db::Connection& conn, const std::string& id) {
  FinalizeSnapshot s;
  s.invoice = TRY(load_invoice(conn, id));
  TRY(check_finalizable(s.invoice));
  // The year of the number comes from the issue date, not the clock: a draft dated 2026-12-31 and
  // finalized in 2027 gets a 2026 number.
  const int year = TRY(parse_invoice_date(*s.invoice.issue_date)).year;
  s.number = TRY(peek_invoice_number(conn, year));
  s.logo = TRY(read_logo(conn));
  // The number is passed separately because the stored draft does not have one yet.
  s.printable = TRY(pdf::prepare_printable(s.invoice, s.logo, s.number));
  return s;
}

db::Result<std::optional<Invoice>> complete_finalize(db::Connection& conn, const FinalizeSnapshot& snapshot,
                                                     const std::vector<std::uint8_t>& pdf, std::int64_t now) {
  const std::string& id = snapshot.invoice.id;
  {
    auto tx = TRY(db::Transaction::begin(conn));
    Invoice current = TRY(load_invoice(conn, id));
    TRY(check_finalizable(current));
    // Comparing the JSON forms catches an edit to any field they contain. An empty optional is a
    // successful result that means "start over", not an error.
    if (invoice_to_json(current) != invoice_to_json(snapshot.invoice)) return std::optional<Invoice>{};
    if (TRY(read_logo(conn)) != snapshot.logo) return std::optional<Invoice>{};
    const int year = TRY(parse_invoice_date(*current.issue_date)).year;
    std::string number = TRY(allocate_invoice_number(conn, year));
    // The number has been allocated by now, so this return must stay ahead of the commit:
    // abandoning the transaction gives the number back.
    if (number != snapshot.number) return std::optional<Invoice>{};

    Issuer issuer{current.from_name, current.from_address, current.from_email, current.from_phone};
    // ?4 fills both issued_at and updated_at, so the two are equal when the invoice is issued.
    TRY(conn.execute(R"sql(
      UPDATE invoices SET status = 'open', number = ?1, issuer_json = ?2, pdf = ?3,
        issued_at = ?4, updated_at = ?4
      WHERE id = ?5 AND status = 'draft')sql",
                     number, issuer_json(issuer), pdf, now, id));
    TRY(tx.commit());
  }
  // Loaded after the inner scope has ended the transaction, so the caller gets the row as
  // committed.
  return std::optional<Invoice>(TRY(load_invoice(conn, id)));
}

db::Result<pdf::PrintableInvoice> begin_redraw(db::Connection& conn, const std::string& id) {
  Invoice invoice = TRY(load_invoice(conn, id));
  // Also guarantees that the number handed to prepare_printable below is present.
  if (invoice.status == InvoiceStatus::Draft || !invoice.number) return fail(kNotFinalizedNoPdf);
  auto logo = TRY(read_logo(conn));
  return pdf::prepare_printable(invoice, std::move(logo), invoice.number);
}

db::Result<Invoice> store_redrawn_pdf(db::Connection& conn, const std::string& id,
                                      const std::vector<std::uint8_t>& pdf) {
  // A PDF stored meanwhile (by another redraw) is the invoice's: never replaced.
  TRY(conn.execute("UPDATE invoices SET pdf = ?1 WHERE id = ?2 AND status != 'draft' AND pdf IS NULL", pdf,
                   id));
  // The UPDATE may match no row; the caller then gets the invoice with whatever is stored.
  return load_invoice(conn, id);
}

db::Result<void> set_paid(db::Connection& conn, const std::string& id, bool paid, std::int64_t now) {
  const std::string_view status = word(paid ? InvoiceStatus::Paid : InvoiceStatus::Open);
  const std::string_view required = word(paid ? InvoiceStatus::Open : InvoiceStatus::Paid);
  std::optional<std::int64_t> paid_at = paid ? std::optional<std::int64_t>(now) : std::nullopt;
  // Paying goes from open to paid and sets paid_at to now; unpaying goes from paid to open and
  // clears it.
  TRY(conn.execute(
      "UPDATE invoices SET status = ?1, paid_at = ?2, updated_at = ?3 WHERE id = ?4 AND status = ?5", status,
      paid_at, now, id, required));
  // An unknown id ends here too, with the same message as a wrong status.
  if (conn.changes() == 0) return std::unexpected(fmt::format("Invoice is not {}", required));
  return {};
}

db::Result<void> void_invoice(db::Connection& conn, const std::string& id, std::int64_t now) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(conn.execute("UPDATE invoices SET status = 'void', updated_at = ?1 WHERE id = ?2 AND status = 'open'",
                   now, id));
  // changes() counts the rows of the latest statement, so it has to be read before the next UPDATE
  // runs.
  if (conn.changes() == 0) return fail("Only open invoices can be voided; mark a paid invoice unpaid first");
  TRY(conn.execute("UPDATE time_entries SET invoice_id = NULL WHERE invoice_id = ?1", id));
  // The lines stay on the void invoice but no longer point at time that may now be billed
  // elsewhere.
  TRY(conn.execute("UPDATE invoice_lines SET entry_id = NULL WHERE invoice_id = ?1", id));
  return tx.commit();
}

db::Result<void> delete_draft(db::Connection& conn, const std::string& id) {
  auto tx = TRY(db::Transaction::begin(conn));
  bool is_draft = TRY(
      conn.query_value<bool>("SELECT EXISTS(SELECT 1 FROM invoices WHERE id = ?1 AND status = 'draft')", id));
  // A missing invoice gets this message as well.
  if (!is_draft) return fail("Only draft invoices can be deleted");
  TRY(remove_invoice(conn, id));
  return tx.commit();
}

db::Result<void> delete_void(db::Connection& conn, const std::string& id) {
  auto tx = TRY(db::Transaction::begin(conn));
  auto st = TRY(conn.query("SELECT status, number FROM invoices WHERE id = ?1", id));
  if (!TRY(st.step())) return fail(kInvoiceNotFound);
  if (st.get<std::string>(0) != word(InvoiceStatus::Void)) return fail("Only void invoices can be deleted");
  auto number = st.get<std::optional<std::string>>(1);
  // Ends the SELECT before the same connection writes and commits. The status and number are read
  // out first because st has no row after this.
  st = db::Statement();
  // The number stays out of use after the row is gone.
  if (number) TRY(retire_invoice_number(conn, *number));
  TRY(remove_invoice(conn, id));
  return tx.commit();
}

}  // namespace invoices
