/*
 * Decodes drafts sent by the web interface and turns them into priced invoices. Decoding settles
 * the shape of the arguments; validate_draft then cleans the texts, checks the dates and prices
 * the lines one by one, by hand or from a tracked entry, before adding them up. The first problem
 * found ends the work with a sentence for the user. Money is in whole cents and quantities in
 * hundredths throughout, so sums are exact and rounding happens per line. The database is only
 * read here.
 */
#include "invoices/draft.h"

#include <cmath>

#include <fmt/format.h>

#include "invoices/calendar_date.h"
#include "invoices/fail.h"
#include "invoices/text.h"
#include "util/try.h"
#include "util/unicode.h"

namespace invoices {
namespace {

std::string trimmed(std::string_view s) { return std::string(util::trim(s)); }

// In hundredths, so up to 10,000,000.00 units on a line.
constexpr std::int64_t kMaxQuantity = 1'000'000'000;
// In cents, so up to $10,000,000.00; the same bound applies to stored rates and to rates sent with
// a line.
constexpr std::int64_t kMaxRate = 1'000'000'000;
constexpr std::size_t kMaxLines = 500;

}  // namespace

json::Result<LineInput> LineInput::from_value(const json::Value& v) {
  LineInput l;
  TRY(json::Record("struct LineInput")
          .required("kind", l.kind)
          .optional("entryId", l.entry_id)
          .required("description", l.description)
          .optional("quantityHundredths", l.quantity_hundredths)
          .optional("unit", l.unit)
          .optional("rateCents", l.rate_cents)
          .read(v));
  return l;
}

json::Result<DraftInput> DraftInput::from_value(const json::Value& v) {
  DraftInput d;
  TRY(json::Record("struct DraftInput")
          .optional("id", d.id)
          .required("clientId", d.client_id)
          .required("billToName", d.bill_to_name)
          .optional("billToAddress", d.bill_to_address)
          .optional("billToEmail", d.bill_to_email)
          .required("fromName", d.from_name)
          .required("fromAddress", d.from_address)
          .optional("fromEmail", d.from_email)
          .optional("fromPhone", d.from_phone)
          .required("issueDate", d.issue_date)
          .required("termsDays", d.terms_days)
          .optional("subject", d.subject)
          .optional("notes", d.notes)
          .optional("paymentInstructions", d.payment_instructions)
          .custom("lines", true, d.lines, decode_line_inputs)
          .read(v));
  return d;
}

json::Result<DraftInput> decode_draft_input(const json::Value& v) { return DraftInput::from_value(v); }

json::Result<std::vector<LineInput>> decode_line_inputs(const json::Value& v) {
  return json::decode<std::vector<LineInput>>(v);
}

// Failures are worded with the argument and the command, and a missing draft is told apart from
// one that does not decode.
util::Result<DraftInput, std::string> decode_draft_arg(const json::Value& args, std::string_view command) {
  auto fail_with = [&](std::string_view reason) {
    return std::unexpected(fmt::format("invalid args `draft` for command `{}`: {}", command, reason));
  };
  if (!args.is_object() || !args.contains("draft")) return fail_with(json::missing_field("draft"));
  auto draft = decode_draft_input(args["draft"]);
  if (!draft) return fail_with(draft.error());
  return std::move(*draft);
}

// Trimming comes first, so a text of spaces counts as absent and outer spaces do not use up the
// limit. The limit counts Unicode scalars, not bytes: "é" as one code point counts once.
db::Result<std::optional<std::string>> clean_optional_text(const std::optional<std::string>& text,
                                                           std::size_t limit, std::string_view label) {
  if (!text) return std::optional<std::string>{};
  std::string t = trimmed(*text);
  if (t.empty()) return std::optional<std::string>{};
  if (util::count_scalars(t) > limit) return std::unexpected(fmt::format("{} is too long", label));
  return std::optional<std::string>(std::move(t));
}

// An empty result is allowed: a manual line refuses it, while a time line falls back to the
// entry's own description.
db::Result<std::string> clean_line_description(std::string_view text) {
  std::string t = trimmed(text);
  if (util::count_scalars(t) > 2000) return fail("A line description is too long");
  return t;
}

// Takes hundredths and cents, so the product is in hundredths of a cent and is divided by 100,
// with halves rounded up. For example 1.50 at $10.01 is 150 * 1001 = 150150, and (150150 + 50) /
// 100 = 1502 cents.
db::Result<std::int64_t> line_amount(std::int64_t q, std::int64_t r) {
  if (q < 1 || q > kMaxQuantity) return fail("Quantity must be greater than zero");
  if (r < 0 || r > kMaxRate) return fail("Rate must be between $0.00 and $10,000,000.00");
  // Both bounded by 10^9, so the product fits in 64 bits.
  std::int64_t product = q * r;
  // The first product that would round up to 100,000,000,000 cents; one less still gives
  // $999,999,999.99.
  if (product >= 9'999'999'999'950) return fail("A line amount can be at most $999,999,999.99");
  return (product + 50) / 100;
}

std::int64_t quantity_from_duration(std::int64_t duration_ms) {
  // Hundredths of an hour, rounded to the nearest by adding half an hour's milliseconds: 90
  // minutes is 5,400,000 ms and gives 150. The wide type keeps the multiplication by 100 from
  // overflowing.
  __int128 q = (static_cast<__int128>(duration_ms) * 100 + 1'800'000) / 3'600'000;
  // Ten seconds rounds to 0, which line_amount would refuse, so the shortest entries are billed as
  // 0.01 hours.
  if (q < 1) return 1;
  if (q > INT64_MAX) return INT64_MAX;
  return static_cast<std::int64_t>(q);
}

// Rounds to the nearest cent, so 85.5 becomes 8550. Infinities and NaN are caught before the cast,
// where they would be undefined behaviour.
std::optional<std::int64_t> rate_cents_from_dollars(double rate) {
  double cents = std::round(rate * 100.0);
  if (!std::isfinite(cents) || cents < 0 || cents > static_cast<double>(kMaxRate)) return std::nullopt;
  return static_cast<std::int64_t>(cents);
}

// Everything comes from the input, so quantity and rate must both be given. A rate of 0 passes; a
// quantity of 0 is refused by line_amount.
db::Result<InvoiceLine> price_manual_line(const LineInput& line, LineKind kind, std::size_t index) {
  std::string description = TRY(clean_line_description(line.description));
  if (description.empty()) return fail("Every line needs a description");
  if (!line.quantity_hundredths) return fail("Every line needs a quantity");
  if (!line.rate_cents) return fail("Every line needs a rate");
  std::string unit = trimmed(line.unit.value_or(""));
  if (util::count_scalars(unit) > 16) return fail("A unit can be at most 16 characters");
  std::int64_t amount = TRY(line_amount(*line.quantity_hundredths, *line.rate_cents));
  InvoiceLine out;
  // The line's position from 0 serves as its id in the priced result.
  out.id = std::to_string(index);
  out.kind = kind;
  out.description = std::move(description);
  out.quantity_hundredths = *line.quantity_hundredths;
  out.unit = std::move(unit);
  out.rate_cents = *line.rate_cents;
  out.amount_cents = amount;
  return out;
}

// Only the rate and the description can be set by the input; the quantity and unit sent with a
// time line are ignored in favour of the entry's duration and "hrs".
db::Result<InvoiceLine> price_time_line(db::Connection& conn, const DraftInput& draft, const LineInput& line,
                                        std::size_t index, std::set<std::string>& entry_ids) {
  if (!line.entry_id) return fail("A time line needs a tracked entry");
  // The set is shared by all the lines of one draft; insert reports false for an id already seen,
  // which would otherwise bill the same hours twice.
  if (!entry_ids.insert(*line.entry_id).second) return fail("The same time entry is on this invoice twice");

  // An entry qualifies when it is free or already on this very draft, so a saved draft can be
  // priced again. The client must own the entry's project; validate_draft has already checked that
  // the client is not deleted. COALESCE prefers the project's rate to the client's default.
  auto st = TRY(conn.query(R"sql(
    SELECT p.name, e.started_at, e.ended_at, e.description, COALESCE(p.hourly_rate, c.default_rate)
    FROM time_entries e
    JOIN projects p ON p.id = e.project_id
    JOIN clients c ON c.id = p.client_id
    WHERE e.id = ?1 AND c.id = ?2 AND e.status = 'approved' AND e.billable = 1
      AND e.deleted_at IS NULL AND p.deleted_at IS NULL
      AND (e.invoice_id IS NULL OR e.invoice_id = ?3))sql",
                           *line.entry_id, draft.client_id, draft.id));
  if (!TRY(st.step())) {
    return fail("A time entry is no longer available to invoice (it may be on another invoice or changed)");
  }
  const std::string project = st.get<std::string>(0);
  const std::int64_t started = st.get<std::int64_t>(1);
  const std::int64_t ended = st.get<std::int64_t>(2);
  const std::string entry_description = st.get<std::string>(3);
  const std::optional<double> stored_rate = st.get<std::optional<double>>(4);

  // Needed before the quantity is computed, since its minimum of 1 would turn a negative duration
  // into a billable line.
  if (ended <= started) return fail("A time entry has an invalid duration");

  std::int64_t rate = 0;
  // A rate sent with the line wins, even 0. Otherwise the stored rate is used; having none and
  // having one out of range end in the same message.
  if (line.rate_cents) {
    rate = *line.rate_cents;
  } else {
    std::optional<std::int64_t> cents = stored_rate ? rate_cents_from_dollars(*stored_rate) : std::nullopt;
    if (!cents)
      return std::unexpected(
          fmt::format("Set an hourly rate for {} or its client before invoicing", project));
    rate = *cents;
  }
  const std::int64_t quantity = quantity_from_duration(ended - started);
  std::string description = TRY(clean_line_description(line.description));
  // The entry's description stands in for an empty one, and may itself be empty: unlike a manual
  // line, a time line needs none.
  if (description.empty()) description = TRY(clean_line_description(entry_description));
  const std::int64_t amount = TRY(line_amount(quantity, rate));

  InvoiceLine out;
  out.id = std::to_string(index);
  out.kind = LineKind::Time;
  out.entry_id = line.entry_id;
  out.project_name = project;
  out.description = std::move(description);
  out.started_at = started;
  out.ended_at = ended;
  out.quantity_hundredths = quantity;
  out.unit = "hrs";
  out.rate_cents = rate;
  out.amount_cents = amount;
  return out;
}

db::Result<Invoice> validate_draft(db::Connection& conn, const DraftInput& draft) {
  // Checked before anything else, because pricing the time lines relies on the client existing and
  // not being deleted.
  bool client_exists = TRY(conn.query_value<bool>(
      "SELECT EXISTS(SELECT 1 FROM clients WHERE id = ?1 AND deleted_at IS NULL)", draft.client_id));
  if (!client_exists) return fail("Select an existing client");

  std::string bill_to_name = trimmed(draft.bill_to_name);
  if (bill_to_name.empty()) return fail("Add a name to bill");
  if (util::count_scalars(bill_to_name) > 120) return fail("The bill-to name is too long");
  auto bill_to_address = TRY(clean_optional_text(draft.bill_to_address, 500, "The bill-to address"));
  // Lines are counted after trimming, so blank lines at either end do not count against the 8.
  if (bill_to_address && text::line_count(*bill_to_address) > 8) {
    return fail("The bill-to address can have at most 8 lines");
  }
  auto bill_to_email = TRY(clean_optional_text(draft.bill_to_email, 120, "The bill-to email"));

  // The From name and address may be empty, unlike the bill-to name.
  std::string from_name = trimmed(draft.from_name);
  if (util::count_scalars(from_name) > 120) return fail("The From name is too long");
  std::string from_address = trimmed(draft.from_address);
  if (util::count_scalars(from_address) > 500 || text::line_count(from_address) > 8) {
    return fail("The From address can have at most 500 characters and 8 lines");
  }
  auto from_email = TRY(clean_optional_text(draft.from_email, 120, "The From email"));
  auto from_phone = TRY(clean_optional_text(draft.from_phone, 120, "The From phone"));

  // The parsed date is not kept; parsing here makes a bad date the first thing reported, ahead of
  // the payment terms.
  TRY(parse_invoice_date(draft.issue_date));
  if (draft.terms_days < 0 || draft.terms_days > 365)
    return fail("Payment terms must be between 0 and 365 days");
  // Comes after the terms check, so what can still fail is a due date past year 9999.
  std::string due_date = TRY(due_date_text(draft.issue_date, draft.terms_days));

  auto subject = TRY(clean_optional_text(draft.subject, 200, "The subject"));
  auto notes = TRY(clean_optional_text(draft.notes, 2000, "Notes"));
  auto payment_instructions =
      TRY(clean_optional_text(draft.payment_instructions, 2000, "Payment instructions"));

  if (draft.lines.empty()) return fail("Add at least one line item");
  // Checked before the loop, which runs a query for each time line.
  if (draft.lines.size() > kMaxLines) return fail("An invoice can have at most 500 lines");

  Invoice inv;
  std::set<std::string> entry_ids;
  inv.lines.reserve(draft.lines.size());
  for (std::size_t i = 0; i < draft.lines.size(); ++i) {
    const LineInput& line = draft.lines[i];
    // The kind decides the pricing: a time line needs the database and the set of seen entries,
    // any other known kind is priced by hand.
    const auto kind = parse_line_kind(line.kind);
    if (!kind) return fail("Unknown line type");
    if (*kind == LineKind::Time) {
      inv.lines.push_back(TRY(price_time_line(conn, draft, line, i, entry_ids)));
    } else {
      inv.lines.push_back(TRY(price_manual_line(line, *kind, i)));
    }
  }

  std::int64_t total = 0;
  // Adds the rounded line amounts, so the total matches the lines as printed. At 500 lines of at
  // most 99,999,999,999 cents each, the sum stays far inside 64 bits.
  for (const auto& l : inv.lines) total += l.amount_cents;

  // Empty for a draft that has no id yet; nothing is stored here, and created_at stays 0 for the
  // same reason.
  inv.id = draft.id.value_or("");
  inv.client_id = draft.client_id;
  inv.client_name = std::move(bill_to_name);
  inv.status = InvoiceStatus::Draft;
  inv.currency = "USD";
  // Kept as sent, since parse_invoice_date accepts just the one exact form.
  inv.issue_date = draft.issue_date;
  inv.due_date = std::move(due_date);
  inv.total_cents = total;
  inv.created_at = 0;
  inv.bill_to_email = std::move(bill_to_email);
  inv.bill_to_address = std::move(bill_to_address);
  inv.from_name = std::move(from_name);
  inv.from_address = std::move(from_address);
  inv.from_email = std::move(from_email);
  inv.from_phone = std::move(from_phone);
  inv.terms_days = draft.terms_days;
  inv.subject = std::move(subject);
  inv.notes = std::move(notes);
  inv.payment_instructions = std::move(payment_instructions);
  return inv;
}

}  // namespace invoices
