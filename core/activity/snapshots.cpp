#include "activity/snapshots.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <array>

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

namespace {

struct CascadeStep {
  const char* table;
  const char* key;
};

// The snapshot order; the history writes the rows back in this order.
constexpr std::array<CascadeStep, 5> kCascade = {{
    {"time_entries", "id"},
    {"suggestions", "entry_id"},
    {"classify_jobs", "entry_id"},
    {"entry_embeddings", "entry_id"},
    {"entry_events", "entry_id"},
}};

bool plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool ok = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

db::Result<SqlValue> read_cell(const db::Statement& st, int i) {
  if (sqlite3_column_type(st.handle(), i) == SQLITE_TEXT) return SqlValue(TRY(column::text(st, i)));
  return st.get_value(i);
}

}  // namespace

db::Result<RowSnapshot> snapshot_rows(db::Connection& conn, std::string_view table, std::string_view column,
                                      std::string_view value) {
  // Names are spliced into the statement text, so only plain identifiers pass.
  if (!plain_identifier(table) || !plain_identifier(column))
    return std::unexpected(fmt::format("not a table or column name: {}.{}", table, column));
  auto st = TRY(conn.prepare(fmt::format("SELECT * FROM {} WHERE {} = ?1;", table, column)));
  RowSnapshot snap;
  snap.table = std::string(table);
  const int n = st.column_count();
  for (int i = 0; i < n; ++i) snap.columns.push_back(st.column_name(i));
  TRY(st.bind(1, value));
  while (TRY(st.step())) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) row.push_back(TRY(read_cell(st, i)));
    snap.rows.push_back(std::move(row));
  }
  return snap;
}

db::Result<std::int64_t> execute_text_param(db::Connection& conn, std::string_view sql,
                                            std::string_view value) {
  auto st = TRY(conn.prepare(sql));
  int needed = sqlite3_bind_parameter_count(st.handle());
  if (needed != 1)
    return std::unexpected(
        fmt::format("Wrong number of parameters passed to query. Got 1, needed {}", needed));
  TRY(st.bind(1, value));
  TRY(st.run());
  return conn.changes();
}

db::Result<std::vector<RowSnapshot>> delete_entry_cascade(db::Connection& conn, std::string_view entry_id) {
  // Copy everything first, so that a failing delete never leaves rows that
  // were removed without a copy.
  std::vector<RowSnapshot> snaps;
  snaps.reserve(kCascade.size());
  for (const auto& step : kCascade) snaps.push_back(TRY(snapshot_rows(conn, step.table, step.key, entry_id)));
  // Dependent rows go before the entry they hang on.
  for (auto it = kCascade.rbegin(); it != kCascade.rend(); ++it)
    TRY(execute_text_param(conn, fmt::format("DELETE FROM {} WHERE {} = ?1;", it->table, it->key), entry_id));
  TRY(execute_text_param(conn, "UPDATE segments SET entry_id = NULL WHERE entry_id = ?1;", entry_id));
  return snaps;
}

}  // namespace activity
