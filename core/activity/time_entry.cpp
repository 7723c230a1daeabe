/*
 * Turns rows of time_entries into TimeEntry values. Each read goes through read_time_entry_row,
 * whether for one entry by id or for a whole statement, so the column order is decided in one
 * place. TRY hands the first error straight back to the caller, and no partly filled entry gets
 * out.
 */
#include "activity/time_entry.h"

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

// Columns are read by position: a SELECT that feeds this must keep the order, or values land in
// the wrong fields.
db::Result<TimeEntry> read_time_entry_row(const db::Statement& st) {
  TimeEntry e;
  e.id = TRY(column::text(st, 0));
  e.started_at = TRY(column::integer(st, 1));
  e.ended_at = TRY(column::integer(st, 2));
  e.description = TRY(column::text(st, 3));
  e.category_id = TRY(column::optional_text(st, 4));
  e.project_id = TRY(column::optional_text(st, 5));
  e.status = TRY(parse_entry_status(TRY(column::text_view(st, 6))));
  e.approved_by = TRY(column::optional_text(st, 7));
  e.source = TRY(parse_entry_source(TRY(column::text_view(st, 8))));
  e.billable = TRY(column::flag(st, 9));
  e.invoice_id = TRY(column::optional_text(st, 10));
  e.created_at = TRY(column::integer(st, 11));
  e.updated_at = TRY(column::integer(st, 12));
  e.deleted_at = TRY(column::optional_integer(st, 13));
  e.description_origin = TRY(column::text(st, 14));
  return e;
}

db::Result<std::vector<TimeEntry>> collect_time_entries(db::Statement& st) {
  std::vector<TimeEntry> out;
  while (TRY(st.step())) out.push_back(TRY(read_time_entry_row(st)));
  return out;
}

db::Result<TimeEntry> query_time_entry(db::Connection& conn, std::string_view sql, std::string_view id) {
  auto st = TRY(conn.query(sql, id));
  // A statement that yields no row is not an error to SQLite, so it is made one here;
  // get_time_entries recognises it.
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  return read_time_entry_row(st);
}

db::Result<TimeEntry> get_time_entry(db::Connection& conn, std::string_view id) {
  static constexpr std::string_view kSql = R"sql(
    SELECT id, started_at, ended_at, description, category_id, project_id, status, approved_by,
           source, billable, invoice_id, created_at, updated_at, deleted_at, description_origin
    FROM time_entries WHERE id = ?1;
  )sql";
  return query_time_entry(conn, kSql, id);
}

db::Result<std::vector<TimeEntry>> get_time_entries(db::Connection& conn, std::span<const std::string> ids) {
  std::vector<TimeEntry> out;
  // Runs one query per id, which keeps the given order; an id given twice appears twice.
  for (const auto& id : ids) {
    auto e = get_time_entry(conn, id);
    if (!e) {
      if (e.error().is_no_rows()) continue;
      return std::unexpected(std::move(e).error());
    }
    if (!e->deleted_at) out.push_back(std::move(*e));
  }
  return out;
}

}  // namespace activity
