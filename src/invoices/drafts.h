// Saving a whole draft (header, lines and the links of its time entries) in
// one transaction, and the billable time of a client that a draft may bill,
// priced as a time line would be. Callers hold the store lock (saving) or
// the reading connection's lock (listing).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "invoices/draft.h"
#include "invoices/records.h"
#include "util/sqlite.h"

namespace invoices {

// Validates and prices the draft, then replaces the stored draft (or creates
// it) with its lines and entry links; all or nothing. Answers the invoice as
// read back after the commit.
db::Result<Invoice> save_draft(db::Connection& conn, const DraftInput& draft, std::int64_t now);

struct BillableEntry {
  std::string entry_id;
  std::string project_id;
  std::string project_name;
  std::string description;
  std::int64_t started_at = 0;
  std::int64_t ended_at = 0;
  std::int64_t quantity_hundredths = 0;
  std::optional<std::int64_t> rate_cents;
  std::optional<std::int64_t> amount_cents;
  bool on_this_invoice = false;
};

// Approved, billable entries of the client's projects that start in
// [start, end) and are on no invoice, or on `invoice_id`. "Choose a valid
// date range" unless start < end <= 2^63 - 1.
db::Result<std::vector<BillableEntry>> query_billable_entries(db::Connection& conn,
                                                              const std::string& client_id,
                                                              std::uint64_t start_ms, std::uint64_t end_ms,
                                                              const std::optional<std::string>& invoice_id);
nlohmann::ordered_json billable_entries_to_json(const std::vector<BillableEntry>& entries);

}  // namespace invoices
