/*
 * Hands out invoice numbers from one stored counter per year and keeps numbers already used out of
 * reach. Allocation starts at the counter, steps over numbers found in `invoices` and stores the
 * position after the one it returns; peeking walks the same way but writes nothing. Setting the
 * counter by hand is checked against the highest number in `invoices` and the highest retired one.
 * Retiring must therefore be done for a deleted invoice, whose row no longer shows that its number
 * was used.
 */
#include "invoices/numbering.h"

#include <charconv>

#include <fmt/format.h>

#include "util/try.h"

namespace invoices {
namespace {

std::string year_prefix(int year) { return fmt::format("INV-{}-", year); }

// The status is not looked at, so a void invoice still holds its number.
db::Result<bool> number_taken(db::Connection& conn, const std::string& number) {
  return conn.query_value<bool>("SELECT EXISTS(SELECT 1 FROM invoices WHERE number = ?1)", number);
}

// Overwrites whatever the year has, even with a lower value; any limit has to be checked before
// this call.
db::Result<void> store_next_number(db::Connection& conn, int year, std::int64_t next) {
  return conn.execute(R"sql(
    INSERT INTO invoice_sequences (year, next_number) VALUES (?1, ?2)
    ON CONFLICT(year) DO UPDATE SET next_number = excluded.next_number)sql",
                      year, next);
}

// Numbers of deleted void invoices, per year the highest one. The table is
// the invoices module's own and appears with the first deletion.
db::Result<void> ensure_retired_table(db::Connection& conn) {
  return conn.exec(R"sql(
    CREATE TABLE IF NOT EXISTS invoice_numbers_retired (
      year INTEGER PRIMARY KEY,
      highest INTEGER NOT NULL
    ))sql");
}

db::Result<std::optional<std::int64_t>> highest_retired(db::Connection& conn, int year) {
  // Reading must work before the first retirement has created the table, since a SELECT from a
  // missing table is an error in SQLite.
  auto exists =
      TRY(conn.query_value<bool>("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                 "'invoice_numbers_retired')"));
  if (!exists) return std::optional<std::int64_t>{};
  return conn.query_optional<std::int64_t>("SELECT highest FROM invoice_numbers_retired WHERE year = ?1",
                                           year);
}

// "INV-2026-0042" gives 2026 and 42; other texts give nothing.
std::optional<std::pair<int, std::int64_t>> split_number(const std::string& number) {
  std::string_view s = number;
  if (!s.starts_with("INV-")) return std::nullopt;
  s.remove_prefix(4);
  auto dash = s.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 >= s.size()) return std::nullopt;
  int year = 0;
  std::int64_t seq = 0;
  auto y = std::from_chars(s.data(), s.data() + dash, year);
  // from_chars stops quietly at the first character it cannot use, so the end pointer is compared
  // as well; otherwise "INV-2026-42x" would pass as 42.
  if (y.ec != std::errc{} || y.ptr != s.data() + dash) return std::nullopt;
  auto n = std::from_chars(s.data() + dash + 1, s.data() + s.size(), seq);
  if (n.ec != std::errc{} || n.ptr != s.data() + s.size()) return std::nullopt;
  return std::make_pair(year, seq);
}

}  // namespace

std::string format_invoice_number(int year, std::int64_t n) { return fmt::format("INV-{}-{:04}", year, n); }

db::Result<std::int64_t> read_next_number(db::Connection& conn, int year) {
  auto next = TRY(
      conn.query_optional<std::int64_t>("SELECT next_number FROM invoice_sequences WHERE year = ?1", year));
  return next.value_or(1);
}

db::Result<std::string> peek_invoice_number(db::Connection& conn, int year) {
  std::int64_t n = TRY(read_next_number(conn, year));
  while (true) {
    std::string number = format_invoice_number(year, n);
    if (!TRY(number_taken(conn, number))) return number;
    ++n;
  }
}

// With the counter at 5 and 0005 and 0006 taken, this returns 0007 and stores 8. Reading and
// storing are separate statements, so two callers running at once could get the same number
// without the caller's lock.
db::Result<std::string> allocate_invoice_number(db::Connection& conn, int year) {
  std::int64_t n = TRY(read_next_number(conn, year));
  while (true) {
    std::string number = format_invoice_number(year, n);
    if (!TRY(number_taken(conn, number))) {
      TRY(store_next_number(conn, year, n + 1));
      return number;
    }
    ++n;
  }
}

db::Result<void> set_next_number(db::Connection& conn, int year, std::int64_t n) {
  if (n < 1 || n > 99999)
    return std::unexpected(std::string("The next invoice number must be between 1 and 99999"));
  const std::string prefix = year_prefix(year);
  // SUBSTR counts from 1: "INV-2026-" has 9 characters, so the digits start at 10. The cast makes
  // MAX compare numbers, as by text "9999" would rank above "10000". MAX over no rows is NULL,
  // hence the optional inside the result.
  auto issued = TRY(conn.query_value<std::optional<std::int64_t>>(
      "SELECT MAX(CAST(SUBSTR(number, ?2) AS INTEGER)) FROM invoices WHERE number LIKE ?1", prefix + "%",
      static_cast<std::int64_t>(prefix.size() + 1)));
  // Deleted void invoices keep their numbers out of use: the void dialog
  // promises that a voided number is never reused.
  auto retired = TRY(highest_retired(conn, year));
  std::optional<std::int64_t> highest = issued;
  if (retired && (!highest || *retired > *highest)) highest = retired;
  // Equality is refused too: with 42 as the highest, 42 fails and 43 is the lowest value accepted.
  if (highest && *highest >= n) {
    return std::unexpected(
        fmt::format("{}{:04} is already issued; choose a higher number", prefix, *highest));
  }
  return store_next_number(conn, year, n);
}

db::Result<void> retire_invoice_number(db::Connection& conn, const std::string& number) {
  auto parts = split_number(number);
  // A text of another form counts as success and stores nothing, so it does not stop the caller's
  // deletion.
  if (!parts) return {};
  TRY(ensure_retired_table(conn));
  // MAX keeps the row from going down: retiring 7 after 42 leaves 42.
  return conn.execute(R"sql(
    INSERT INTO invoice_numbers_retired (year, highest) VALUES (?1, ?2)
    ON CONFLICT(year) DO UPDATE SET highest = MAX(highest, excluded.highest))sql",
                      parts->first, parts->second);
}

}  // namespace invoices
