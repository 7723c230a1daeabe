// Row snapshots: column-by-column copies of table rows, taken before rows are
// deleted so that the entry history can write them back exactly; and the
// cascading delete of one time entry. Run on the caller's thread, inside the
// caller's transaction or savepoint, under the lock of the connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "activity/sql_value.h"
#include "util/sqlite.h"

namespace activity {

struct RowSnapshot {
  std::string table;
  std::vector<std::string> columns;         // in the table's own order
  std::vector<std::vector<SqlValue>> rows;  // one value per column

  bool operator==(const RowSnapshot&) const = default;
};

// Every row of `table` whose `column` equals `value` (bound as text). Table and
// column names must be plain identifiers from the caller's own constants.
db::Result<RowSnapshot> snapshot_rows(db::Connection& conn, std::string_view table, std::string_view column,
                                      std::string_view value);

// Runs a statement that has exactly one parameter with `value` bound as text;
// answers the number of changed rows.
db::Result<std::int64_t> execute_text_param(db::Connection& conn, std::string_view sql,
                                            std::string_view value);

// Hard-deletes the entry and its suggestions, classification jobs, embedding
// and events, and detaches its segments. Every row is copied before anything
// is deleted; the snapshots come back in the order time_entries, suggestions,
// classify_jobs, entry_embeddings, entry_events. Nothing is put back on
// failure: run it inside a transaction or savepoint.
db::Result<std::vector<RowSnapshot>> delete_entry_cascade(db::Connection& conn, std::string_view entry_id);

}  // namespace activity
