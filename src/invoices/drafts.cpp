/*
 * Stores a draft as one unit and lists the tracked time a draft could bill. Saving checks that the
 * stored invoice is still a draft, prices the input with validate_draft, releases the old entry
 * links and lines, then writes the header and each line and links the entries again, within one
 * transaction. Listing reads entries under matching conditions and prices them with the same
 * helpers that drafts use, but leaves a price empty where saving would refuse. The link between
 * the two is time_entries.invoice_id, which ties an entry to at most one invoice.
 */
#include "invoices/drafts.h"

#include <limits>

#include "activity/column_read.h"
#include "invoices/fail.h"
#include "util/try.h"
#include "util/uuid.h"

namespace invoices {

namespace column = activity::column;

namespace {

// Run inside the saving transaction and before its writes, so the status it sees is the one the
// writes apply to.
db::Result<void> check_editable(db::Connection& conn, const std::string& id) {
  auto is_draft = conn.query_value<bool>("SELECT status = 'draft' FROM invoices WHERE id = ?1", id);
  if (!is_draft) return fail(kInvoiceNotFound);
  if (!*is_draft) return fail("Only drafts can be edited");
  return {};
}

db::Result<void> write_header(db::Connection& conn, const std::string& id, const Invoice& inv,
                              std::int64_t now) {
  // An upsert, so a first save and a later one share a statement. ?13 fills both timestamps on
  // insert; on conflict created_at is not in the SET list and keeps its first value. Parameters
  // are bound by position, so a new column means renumbering here and in the argument list.
  return conn.execute(R"sql(
    INSERT INTO invoices (id, client_id, client_name, client_email, client_address, currency, status,
                          issue_date, due_date, terms_days, subject, notes, payment_instructions,
                          total_cents, created_at, updated_at, from_name, from_address, from_email, from_phone)
    VALUES (?1, ?2, ?3, ?4, ?5, 'USD', 'draft', ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13, ?14, ?15, ?16, ?17)
    ON CONFLICT(id) DO UPDATE SET
      client_id = excluded.client_id, client_name = excluded.client_name,
      client_email = excluded.client_email, client_address = excluded.client_address,
      from_name = excluded.from_name, from_address = excluded.from_address,
      from_email = excluded.from_email, from_phone = excluded.from_phone,
      issue_date = excluded.issue_date, due_date = excluded.due_date, terms_days = excluded.terms_days,
      subject = excluded.subject, notes = excluded.notes,
      payment_instructions = excluded.payment_instructions, total_cents = excluded.total_cents,
      updated_at = excluded.updated_at)sql",
                      id, inv.client_id, inv.client_name, inv.bill_to_email, inv.bill_to_address,
                      inv.issue_date, inv.due_date, inv.terms_days, inv.subject, inv.notes,
                      inv.payment_instructions, inv.total_cents, now, inv.from_name, inv.from_address,
                      inv.from_email, inv.from_phone);
}

db::Result<void> write_line(db::Connection& conn, const std::string& invoice_id, const InvoiceLine& line,
                            std::int64_t position) {
  // The row gets a new id on each save; the positional id from validation is not stored. The order
  // of lines is kept by position, starting at 0.
  TRY(conn.execute(R"sql(
    INSERT INTO invoice_lines (id, invoice_id, position, kind, entry_id, project_name, description,
                               started_at, ended_at, quantity_hundredths, unit, rate_cents, amount_cents)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13))sql",
                   util::uuid_v7(), invoice_id, position, word(line.kind), line.entry_id, line.project_name,
                   line.description, line.started_at, line.ended_at, line.quantity_hundredths, line.unit,
                   line.rate_cents, line.amount_cents));
  // Manual lines have no entry, so there is nothing to link.
  if (!line.entry_id) return {};
  // Claims the entry only if it is still free and billable. The entry's old link must have been
  // cleared first, even one to this same invoice, or the IS NULL test matches nothing.
  TRY(conn.execute(R"sql(
    UPDATE time_entries SET invoice_id = ?1
    WHERE id = ?2 AND invoice_id IS NULL AND status = 'approved' AND billable = 1 AND deleted_at IS NULL)sql",
                   invoice_id, *line.entry_id));
  // Reads the row count of the update just above, so no other statement may come between. Zero
  // rows means the entry did not qualify, and the error stops the save before its commit.
  if (conn.changes() != 1) return fail("Time changed while saving the invoice");
  return {};
}

}  // namespace

db::Result<Invoice> save_draft(db::Connection& conn, const DraftInput& draft, std::int64_t now) {
  // Declared outside the block because the id is needed after the transaction has ended.
  std::string id;
  {
    auto tx = TRY(db::Transaction::begin(conn));
    if (draft.id) TRY(check_editable(conn, *draft.id));
    // Comes before the first write, so a refused draft changes nothing. Entries still linked to
    // this draft pass because validation compares them with its id.
    Invoice priced = TRY(validate_draft(conn, draft));
    id = draft.id.value_or(util::uuid_v7());
    // Frees the entries of the previous save, including those the user has since removed from the
    // draft; the ones that remain are claimed again by write_line. For a new id this and the
    // delete match no rows.
    TRY(conn.execute("UPDATE time_entries SET invoice_id = NULL WHERE invoice_id = ?1", id));
    TRY(conn.execute("DELETE FROM invoice_lines WHERE invoice_id = ?1", id));
    TRY(write_header(conn, id, priced, now));
    for (std::size_t p = 0; p < priced.lines.size(); ++p) {
      TRY(write_line(conn, id, priced.lines[p], static_cast<std::int64_t>(p)));
    }
    TRY(tx.commit());
  }
  // Read after the commit, so an error from here does not undo the save.
  return load_invoice(conn, id);
}

db::Result<std::vector<BillableEntry>> query_billable_entries(db::Connection& conn,
                                                              const std::string& client_id,
                                                              std::uint64_t start_ms, std::uint64_t end_ms,
                                                              const std::optional<std::string>& invoice_id) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // With start below end and end within the signed range, both casts to int64 further down keep
  // their values.
  if (start_ms >= end_ms || end_ms > kMax) return fail("Choose a valid date range");
  // The project's rate is preferred to the client's default. When no invoice is given, ?4 is NULL
  // and the comparison with it is never true, so just unlinked entries remain. An entry starting
  // exactly at the end belongs to the next range, and the id settles the order of equal start
  // times.
  auto st = TRY(conn.query(R"sql(
    SELECT e.id, p.id, p.name, e.description, e.started_at, e.ended_at,
           COALESCE(p.hourly_rate, c.default_rate), e.invoice_id
    FROM time_entries e
    JOIN projects p ON p.id = e.project_id
    JOIN clients c ON c.id = p.client_id
    WHERE c.id = ?1 AND c.deleted_at IS NULL AND p.deleted_at IS NULL
      AND e.status = 'approved' AND e.billable = 1 AND e.deleted_at IS NULL
      AND (e.invoice_id IS NULL OR e.invoice_id = ?4)
      AND e.started_at >= ?2 AND e.started_at < ?3
    ORDER BY e.started_at, e.id)sql",
                           client_id, static_cast<std::int64_t>(start_ms), static_cast<std::int64_t>(end_ms),
                           invoice_id));
  std::vector<BillableEntry> out;
  while (TRY(st.step())) {
    BillableEntry b;
    b.entry_id = TRY(column::raw_text(st, 0));
    b.project_id = TRY(column::raw_text(st, 1));
    b.project_name = TRY(column::raw_text(st, 2));
    b.description = TRY(column::raw_text(st, 3));
    b.started_at = TRY(column::unsigned_integer(st, 4));
    b.ended_at = TRY(column::unsigned_integer(st, 5));
    auto rate = TRY(column::optional_real(st, 6));
    // The query lets through just unlinked entries and those of the requested invoice, so a value
    // here can only be that invoice.
    b.on_this_invoice = TRY(column::optional_raw_text(st, 7)).has_value();
    b.quantity_hundredths = quantity_from_duration(b.ended_at - b.started_at);
    // The rate stays empty when neither project nor client has one, and also when the stored one
    // is out of range.
    if (rate) b.rate_cents = rate_cents_from_dollars(*rate);
    if (b.rate_cents) {
      auto amount = line_amount(b.quantity_hundredths, *b.rate_cents);
      // An amount over the cap is not an error for the list: the entry is still shown, without an
      // amount. Two hours at 9550 give 200 x 9550 / 100 = 19100.
      if (amount) b.amount_cents = *amount;
    }
    out.push_back(std::move(b));
  }
  return out;
}

nlohmann::ordered_json billable_entries_to_json(const std::vector<BillableEntry>& entries) {
  auto arr = nlohmann::ordered_json::array();
  for (const auto& b : entries) {
    nlohmann::ordered_json j;
    j["entryId"] = b.entry_id;
    j["projectId"] = b.project_id;
    j["projectName"] = b.project_name;
    j["description"] = b.description;
    j["startedAt"] = static_cast<std::uint64_t>(b.started_at);
    j["endedAt"] = static_cast<std::uint64_t>(b.ended_at);
    j["quantityHundredths"] = b.quantity_hundredths;
    // Tests whether a rate is present, not its value, so a rate of 0 is sent as 0 and a missing
    // one as null.
    j["rateCents"] = b.rate_cents ? nlohmann::ordered_json(*b.rate_cents) : nullptr;
    j["amountCents"] = b.amount_cents ? nlohmann::ordered_json(*b.amount_cents) : nullptr;
    j["onThisInvoice"] = b.on_this_invoice;
    arr.push_back(std::move(j));
  }
  return arr;
}

}  // namespace invoices
