// Fuzz target: the invoice editor's draft argument as the web interface
// sends it, decoded by the command's reader and checked and priced by
// validate_draft on a migrated in-memory database holding one client, one
// project and two approved billable entries (so drafts naming "c1", "e1" or
// "e2" reach the pricing of tracked time). Nothing may crash, and a draft
// that validates has lines whose amounts add up to its total.
#include <cstddef>
#include <cstdint>

#include "activity/migrations.h"
#include "fuzz_support.h"
#include "invoices/draft.h"
#include "util/json_reader.h"
#include "util/sqlite.h"

namespace {

db::Connection& database() {
  static db::Connection conn = [] {
    auto opened = db::Connection::open(":memory:");
    fuzz::require(opened.has_value());
    fuzz::require(activity::migrate(*opened).has_value());
    fuzz::require(opened
                      ->exec(R"sql(
      INSERT INTO clients (id, name, default_rate, currency, created_at, updated_at)
        VALUES ('c1', 'Acme', 120.5, 'USD', 0, 0);
      INSERT INTO projects (id, client_id, name, color, billable_default, hourly_rate, created_at, updated_at)
        VALUES ('p1', 'c1', 'Site', '#75a4e5', 1, 99.99, 0, 0);
      INSERT INTO time_entries (id, started_at, ended_at, description, project_id, status, billable, created_at, updated_at)
        VALUES ('e1', 1750000000000, 1750005400000, 'Design', 'p1', 'approved', 1, 0, 0),
               ('e2', 1750010000000, 1750010060000, 'Call', 'p1', 'approved', 1, 0, 0);
    )sql")
                      .has_value());
    return std::move(*opened);
  }();
  return conn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto args = json::parse(fuzz::as_text(data, size));
  if (!args) return 0;
  auto draft = invoices::decode_draft_arg(*args, "quote_invoice");
  if (!draft) return 0;
  auto invoice = invoices::validate_draft(database(), *draft);
  if (!invoice) return 0;
  std::int64_t sum = 0;
  for (const auto& line : invoice->lines) {
    fuzz::require(!__builtin_add_overflow(sum, line.amount_cents, &sum));
  }
  fuzz::require(sum == invoice->total_cents);
  return 0;
}
