// The print model of an invoice: every text the PDF shows, decided before
// anything is measured or drawn. Built from an invoice (stored or freshly
// priced), the issuer's logo and the number; reads nothing else but the
// computer's time zone. Pure; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoices/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace invoices::pdf {

struct PrintableRow {
  std::string description;
  std::string unit;
  std::optional<std::string> detail;  // time lines: "{project} · {date}"
  std::int64_t quantity = 0;          // hundredths
  std::int64_t rate = 0;              // cents
  std::int64_t amount = 0;            // cents
};

struct PrintableInvoice {
  std::optional<std::string> number;  // absent: a draft
  std::string issue_date;
  std::string due_date;
  std::string terms;
  std::string from_name;
  std::vector<std::string> from_lines;
  std::string bill_to_name;
  std::vector<std::string> bill_to_lines;
  std::optional<std::string> subject;
  std::vector<PrintableRow> rows;
  std::int64_t total = 0;
  std::optional<std::string> payment_instructions;
  std::optional<std::string> notes;
  std::optional<db::Blob> logo;
};

// The lines of a block at line feeds, each trimmed, empty ones dropped.
std::vector<std::string> block_lines(const std::optional<std::string>& block);

util::Result<PrintableInvoice, std::string> prepare_printable(const Invoice& invoice,
                                                              std::optional<db::Blob> logo,
                                                              std::optional<std::string> number);

}  // namespace invoices::pdf
