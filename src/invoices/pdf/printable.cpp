/*
 * Turns an invoice into the texts and amounts that the layout prints. The dates are checked first,
 * so a refused invoice returns a message before any of the model is built. Amounts are copied in
 * cents or hundredths and not recalculated, and the total is not compared with the rows.
 */
#include "invoices/pdf/printable.h"

#include "invoices/calendar_date.h"
#include "invoices/money.h"
#include "util/local_time.h"
#include "util/unicode.h"

namespace invoices::pdf {

std::vector<std::string> block_lines(const std::optional<std::string>& block) {
  std::vector<std::string> lines;
  if (!block) return lines;
  std::string_view rest = *block;
  while (true) {
    auto feed = rest.find('\n');
    // Trimming also removes a carriage return that belongs to the break.
    std::string line(util::trim(rest.substr(0, feed)));
    if (!line.empty()) lines.push_back(std::move(line));
    // Must come before the next line: npos + 1 wraps to 0, which would remove nothing and repeat
    // the last piece forever.
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return lines;
}

util::Result<PrintableInvoice, std::string> prepare_printable(const Invoice& invoice,
                                                              std::optional<db::Blob> logo,
                                                              std::optional<std::string> number) {
  // The first problem found is the one reported, with the issue date checked before the due date.
  if (!invoice.issue_date) return std::unexpected(std::string("Set an issue date"));
  auto issue = util::parse_date(*invoice.issue_date);
  if (!issue) return std::unexpected(std::string(kBadDate));
  if (!invoice.due_date) return std::unexpected(std::string("Set a due date"));
  auto due = util::parse_date(*invoice.due_date);
  if (!due) return std::unexpected(std::string(kBadDate));

  PrintableInvoice p;
  p.terms = money::terms_label(invoice.terms_days);
  p.bill_to_lines = block_lines(invoice.bill_to_address);
  // Added untrimmed, unlike the address lines.
  if (invoice.bill_to_email) p.bill_to_lines.push_back(*invoice.bill_to_email);
  p.from_name = invoice.from_name.empty() ? "Your business name" : invoice.from_name;
  // Just an empty address gets the placeholder; one of blanks or line feeds gives no lines at all.
  if (invoice.from_address.empty()) {
    p.from_lines.push_back("Add your address in the From section");
  } else {
    p.from_lines = block_lines(invoice.from_address);
  }
  if (invoice.from_email) p.from_lines.push_back(*invoice.from_email);
  if (invoice.from_phone) p.from_lines.push_back(*invoice.from_phone);

  p.rows.reserve(invoice.lines.size());
  for (const auto& line : invoice.lines) {
    // Values follow the field order of PrintableRow. Quantity, rate and amount share a type, so a
    // reordering there would swap them without an error.
    PrintableRow row{line.description,         line.unit,       std::nullopt,
                     line.quantity_hundredths, line.rate_cents, line.amount_cents};
    if (line.kind == LineKind::Time) {
      std::optional<CalendarDate> started =
          line.started_at ? util::local_date(*line.started_at) : std::nullopt;
      // Without a start date the text still ends in the separator, as in "Website · ".
      row.detail = line.project_name + " \u00B7 " + (started ? money::format_date(*started) : "");
    }
    p.rows.push_back(std::move(row));
  }

  p.issue_date = money::format_date(*issue);
  p.due_date = money::format_date(*due);
  p.subject = invoice.subject;
  p.bill_to_name = invoice.client_name;
  p.total = invoice.total_cents;
  p.payment_instructions = invoice.payment_instructions;
  p.notes = invoice.notes;
  p.number = std::move(number);
  p.logo = std::move(logo);
  return p;
}

}  // namespace invoices::pdf
