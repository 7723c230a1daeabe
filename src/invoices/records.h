// Invoice records as stored in `invoices` and `invoice_lines`, their readers
// and their JSON form. The readers only read: callers hold the connection's
// lock (and a transaction when they need one). Any thread that owns a lease.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"
#include "util/sqlite.h"
#include "util/word_list.h"

namespace invoices {

// An invoice's status and a line's kind, the words stored in the tables'
// `status` and `kind` columns and sent to the web interface.
enum class InvoiceStatus { Draft, Open, Paid, Void };
inline constexpr std::array<std::string_view, 4> kInvoiceStatusWords{"draft", "open", "paid", "void"};
enum class LineKind { Time, Retainer, Manual };
inline constexpr std::array<std::string_view, 3> kLineKindWords{"time", "retainer", "manual"};

inline std::string_view word(InvoiceStatus v) { return util::word_of(v, kInvoiceStatusWords); }
inline std::string_view word(LineKind v) { return util::word_of(v, kLineKindWords); }
// The value of a word, else "unknown invoice status {}" / "unknown line kind {}".
util::Result<InvoiceStatus, std::string> parse_invoice_status(std::string_view word);
util::Result<LineKind, std::string> parse_line_kind(std::string_view word);

struct InvoiceLine {
  std::string id;
  LineKind kind = LineKind::Manual;
  std::optional<std::string> entry_id;
  std::string project_name;
  std::string description;
  std::optional<std::int64_t> started_at;
  std::optional<std::int64_t> ended_at;
  std::int64_t quantity_hundredths = 0;
  std::string unit;
  std::int64_t rate_cents = 0;
  std::int64_t amount_cents = 0;
};

struct InvoiceSummary {
  std::string id;
  std::optional<std::string> number;
  std::string client_id;
  std::string client_name;
  InvoiceStatus status = InvoiceStatus::Draft;
  std::string currency;
  std::optional<std::string> issue_date;
  std::optional<std::string> due_date;
  std::int64_t total_cents = 0;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> issued_at;
  std::optional<std::int64_t> paid_at;
};

struct Invoice : InvoiceSummary {
  std::optional<std::string> bill_to_email;
  std::optional<std::string> bill_to_address;
  std::string from_name;
  std::string from_address;
  std::optional<std::string> from_email;
  std::optional<std::string> from_phone;
  std::optional<std::int64_t> terms_days;
  std::optional<std::string> subject;
  std::optional<std::string> notes;
  std::optional<std::string> payment_instructions;
  std::vector<InvoiceLine> lines;
};

inline constexpr const char* kInvoiceNotFound = "Invoice not found";
inline constexpr const char* kNotFinalizedNoPdf = "This invoice has not been finalized, so it has no PDF";
// An issued invoice whose stored PDF is gone; the invoice itself is intact, so
// the PDF can be drawn again from it.
inline constexpr const char* kIssuedPdfMissing =
    "The PDF of this invoice is missing. It can be drawn again from the stored invoice.";

// Columns 0..11 of a row selected with the summary column list.
db::Result<InvoiceSummary> read_invoice_summary(const db::Statement& row);
// A row of the line query (id, kind, entry_id, project_name, description,
// started_at, ended_at, quantity_hundredths, unit, rate_cents, amount_cents).
db::Result<InvoiceLine> read_invoice_line(const db::Statement& row);

// The invoice with its lines by position; "Invoice not found" when the header
// cannot be read, the database's text when the lines cannot.
db::Result<Invoice> load_invoice(db::Connection& conn, const std::string& id);

// Every invoice, issued ones by issue time and drafts by creation, newest first.
db::Result<std::vector<InvoiceSummary>> list_invoices(db::Connection& conn);

// The JSON forms: declared member order, absent members written as null.
nlohmann::ordered_json summary_to_json(const InvoiceSummary& s);
nlohmann::ordered_json line_to_json(const InvoiceLine& l);
nlohmann::ordered_json invoice_to_json(const Invoice& inv);
nlohmann::ordered_json summaries_to_json(const std::vector<InvoiceSummary>& list);

}  // namespace invoices
