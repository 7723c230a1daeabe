/*
 * Turns rows of invoices and invoice_lines into structs, and those structs into JSON. A full
 * invoice is loaded as a header and then its lines, while the list reads summaries alone. Both
 * paths share one summary reader, which relies on the column order fixed by
 * INVOICE_SUMMARY_COLUMNS. The JSON side is layered the same way, with the full invoice extending
 * the summary object. A stored value that cannot be read ends the whole call with an error; no row
 * is skipped.
 */
#include "invoices/records.h"

#include <fmt/format.h>

#include "activity/column_read.h"
#include "util/json_reader.h"
#include "util/try.h"

namespace invoices {

namespace column = activity::column;

namespace {

// Both invoice queries select these first, so that one reader serves both.
#define INVOICE_SUMMARY_COLUMNS                                                               \
  "id, number, client_id, client_name, status, currency, issue_date, due_date, total_cents, " \
  "created_at, issued_at, paid_at"

using json::or_null;

// Lines come back in their stored position order, and an invoice without lines gives an empty
// vector. The select list must stay in step with the indexes 0 to 10 in read_invoice_line.
db::Result<std::vector<InvoiceLine>> load_lines(db::Connection& conn, const std::string& id) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, kind, entry_id, project_name, description, started_at, ended_at,
           quantity_hundredths, unit, rate_cents, amount_cents
    FROM invoice_lines WHERE invoice_id = ?1 ORDER BY position)sql",
                           id));
  std::vector<InvoiceLine> lines;
  while (TRY(st.step())) lines.push_back(TRY(read_invoice_line(st)));
  return lines;
}

db::Result<Invoice> load_header(db::Connection& conn, const std::string& id) {
  // The macro is a string literal, so the compiler joins it with the raw strings on either side.
  // Its twelve columns take indexes 0 to 11, which is why client_email is read at 12 below. Adding
  // a column to the macro shifts every index from there on.
  auto st = TRY(conn.query(R"sql(
    SELECT )sql" INVOICE_SUMMARY_COLUMNS R"sql(,
           client_email, client_address, terms_days, subject, notes, payment_instructions,
           from_name, from_address, from_email, from_phone
    FROM invoices WHERE id = ?1)sql",
                           id));
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  Invoice inv;
  // The cast assigns only the summary part of the invoice; the remaining fields are filled from
  // the columns that follow.
  static_cast<InvoiceSummary&>(inv) = TRY(read_invoice_summary(st));
  inv.bill_to_email = TRY(column::optional_raw_text(st, 12));
  inv.bill_to_address = TRY(column::optional_raw_text(st, 13));
  inv.terms_days = TRY(column::optional_integer(st, 14));
  inv.subject = TRY(column::optional_raw_text(st, 15));
  inv.notes = TRY(column::optional_raw_text(st, 16));
  inv.payment_instructions = TRY(column::optional_raw_text(st, 17));
  inv.from_name = TRY(column::raw_text(st, 18));
  inv.from_address = TRY(column::raw_text(st, 19));
  inv.from_email = TRY(column::optional_raw_text(st, 20));
  inv.from_phone = TRY(column::optional_raw_text(st, 21));
  return inv;
}

}  // namespace

// A word outside the table is an error that quotes it, so an invoice row with an unknown status
// cannot be loaded with some default in its place.
util::Result<InvoiceStatus, std::string> parse_invoice_status(std::string_view word) {
  if (auto v = util::value_of<InvoiceStatus>(word, kInvoiceStatusWords)) return *v;
  return std::unexpected(fmt::format("unknown invoice status {}", word));
}

util::Result<LineKind, std::string> parse_line_kind(std::string_view word) {
  if (auto v = util::value_of<LineKind>(word, kLineKindWords)) return *v;
  return std::unexpected(fmt::format("unknown line kind {}", word));
}

db::Result<InvoiceSummary> read_invoice_summary(const db::Statement& row) {
  InvoiceSummary s;
  s.id = TRY(column::raw_text(row, 0));
  s.number = TRY(column::optional_raw_text(row, 1));
  s.client_id = TRY(column::raw_text(row, 2));
  s.client_name = TRY(column::raw_text(row, 3));
  // The inner TRY passes on a failed column read and the outer one an unknown status word.
  s.status = TRY(parse_invoice_status(TRY(column::raw_text_view(row, 4))));
  s.currency = TRY(column::raw_text(row, 5));
  s.issue_date = TRY(column::optional_raw_text(row, 6));
  s.due_date = TRY(column::optional_raw_text(row, 7));
  s.total_cents = TRY(column::integer(row, 8));
  s.created_at = TRY(column::unsigned_integer(row, 9));
  s.issued_at = TRY(column::optional_unsigned_integer(row, 10));
  s.paid_at = TRY(column::optional_unsigned_integer(row, 11));
  return s;
}

db::Result<InvoiceLine> read_invoice_line(const db::Statement& row) {
  InvoiceLine l;
  l.id = TRY(column::raw_text(row, 0));
  l.kind = TRY(parse_line_kind(TRY(column::raw_text_view(row, 1))));
  l.entry_id = TRY(column::optional_raw_text(row, 2));
  l.project_name = TRY(column::raw_text(row, 3));
  l.description = TRY(column::raw_text(row, 4));
  l.started_at = TRY(column::optional_unsigned_integer(row, 5));
  l.ended_at = TRY(column::optional_unsigned_integer(row, 6));
  l.quantity_hundredths = TRY(column::integer(row, 7));
  l.unit = TRY(column::raw_text(row, 8));
  l.rate_cents = TRY(column::integer(row, 9));
  l.amount_cents = TRY(column::integer(row, 10));
  return l;
}

// Whatever made the header read fail, a missing row included, is answered with kInvoiceNotFound. A
// failure while reading the lines keeps its own error.
db::Result<Invoice> load_invoice(db::Connection& conn, const std::string& id) {
  auto header = load_header(conn, id);
  if (!header) return std::unexpected(std::string(kInvoiceNotFound));
  header->lines = TRY(load_lines(conn, id));
  // The header lives inside the result object, so a plain return of *header would copy the invoice
  // with all its lines; the explicit move avoids that.
  return std::move(*header);
}

db::Result<std::vector<InvoiceSummary>> list_invoices(db::Connection& conn) {
  // Issued invoices sort by issue time and the others by creation time, newest first. The id
  // settles ties, so invoices with equal times keep the same order on each call.
  auto st = TRY(conn.query(R"sql(
    SELECT )sql" INVOICE_SUMMARY_COLUMNS R"sql(
    FROM invoices ORDER BY COALESCE(issued_at, created_at) DESC, id DESC)sql"));
  std::vector<InvoiceSummary> list;
  while (TRY(st.step())) list.push_back(TRY(read_invoice_summary(st)));
  return list;
}

nlohmann::ordered_json summary_to_json(const InvoiceSummary& s) {
  nlohmann::ordered_json j;
  j["id"] = s.id;
  j["number"] = or_null(s.number);
  j["clientId"] = s.client_id;
  j["clientName"] = s.client_name;
  j["status"] = std::string(word(s.status));
  j["currency"] = s.currency;
  j["issueDate"] = or_null(s.issue_date);
  j["dueDate"] = or_null(s.due_date);
  j["totalCents"] = s.total_cents;
  j["createdAt"] = static_cast<std::uint64_t>(s.created_at);
  // One branch is spelled out as a JSON value so that nullptr in the other can convert to it; the
  // two would otherwise have no common type. A missing time thus becomes null and not 0.
  j["issuedAt"] = s.issued_at ? nlohmann::ordered_json(static_cast<std::uint64_t>(*s.issued_at)) : nullptr;
  j["paidAt"] = s.paid_at ? nlohmann::ordered_json(static_cast<std::uint64_t>(*s.paid_at)) : nullptr;
  return j;
}

// Quantities and money stay integers in hundredths and cents, so no rounding happens on the way
// out.
nlohmann::ordered_json line_to_json(const InvoiceLine& l) {
  nlohmann::ordered_json j;
  j["id"] = l.id;
  j["kind"] = std::string(word(l.kind));
  j["entryId"] = or_null(l.entry_id);
  j["projectName"] = l.project_name;
  j["description"] = l.description;
  j["startedAt"] = or_null(l.started_at);
  j["endedAt"] = or_null(l.ended_at);
  j["quantityHundredths"] = l.quantity_hundredths;
  j["unit"] = l.unit;
  j["rateCents"] = l.rate_cents;
  j["amountCents"] = l.amount_cents;
  return j;
}

nlohmann::ordered_json invoice_to_json(const Invoice& inv) {
  // An Invoice is passed here as its InvoiceSummary base, so the summary keys come first and a key
  // added there appears in both the list and the full invoice.
  nlohmann::ordered_json j = summary_to_json(inv);
  j["billToEmail"] = or_null(inv.bill_to_email);
  j["billToAddress"] = or_null(inv.bill_to_address);
  j["fromName"] = inv.from_name;
  j["fromAddress"] = inv.from_address;
  j["fromEmail"] = or_null(inv.from_email);
  j["fromPhone"] = or_null(inv.from_phone);
  j["termsDays"] = or_null(inv.terms_days);
  j["subject"] = or_null(inv.subject);
  j["notes"] = or_null(inv.notes);
  j["paymentInstructions"] = or_null(inv.payment_instructions);
  // Starting from an explicit array makes an invoice without lines give [] and not null. The lines
  // keep the order in which they were loaded.
  auto lines = nlohmann::ordered_json::array();
  for (const auto& l : inv.lines) lines.push_back(line_to_json(l));
  j["lines"] = std::move(lines);
  return j;
}

// Keeps the order of the list it is given, and an empty list gives [].
nlohmann::ordered_json summaries_to_json(const std::vector<InvoiceSummary>& list) {
  auto arr = nlohmann::ordered_json::array();
  for (const auto& s : list) arr.push_back(summary_to_json(s));
  return arr;
}

}  // namespace invoices
