/*
 * Builds an in-memory copy of the live time entries and decides when that copy may still be used.
 * Triggers set up by `ensure_report_tracking` raise a stored number on changes that matter to
 * reports; `ReportTables::current` compares it with the number its kept table was read under and
 * loads a new table when they differ. A null table is an ordinary answer, distinct from a database
 * error: the caller then has to get its figures another way.
 */
#include "activity/report_table.h"
#include "activity/entry_words.h"

#include <sqlite3.h>

#include <map>
#include <optional>
#include <unordered_map>

#include "util/try.h"

namespace activity {

namespace {

// The version of the connection's current snapshot; none without tracking.
db::Result<std::optional<std::int64_t>> read_report_version(db::Connection& conn) {
  // Preparing fails when the table does not exist, so `current` asks `has_report_tracking` before
  // it loads.
  auto st = TRY(conn.prepare("SELECT n FROM entry_report_version WHERE id = 1"));
  if (!TRY(st.step()) || sqlite3_column_type(st.handle(), 0) != SQLITE_INTEGER)
    return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>(st.get_int64(0));
}

// A lookup that fails counts as no tracking, so the caller gets no table instead of an error.
bool has_report_tracking(db::Connection& conn) {
  auto st =
      conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entry_report_version'");
  return st && st->step().value_or(false);
}

// Gives each distinct id a small number, which is its index in the caller's vector; that vector
// must outlive this object. Starting empty, "a" gets 0, "b" gets 1 and a second "a" gets 0 again.
// Projects, clients and categories share one numbering.
class ReportKeyNumbers {
 public:
  explicit ReportKeyNumbers(std::vector<std::string>& keys) : keys_(keys) {}

  // The number of a text or NULL column; none for any other kind.
  std::optional<std::uint32_t> of(const db::Statement& st, int i) {
    const int type = sqlite3_column_type(st.handle(), i);
    if (type == SQLITE_NULL) return ReportTable::kNoKey;
    if (type != SQLITE_TEXT) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.handle(), i));
    std::string key(text, static_cast<std::size_t>(sqlite3_column_bytes(st.handle(), i)));
    // The size is taken before the push below, so the number equals the index the key is about to
    // get. Pushing only for new keys keeps the two in step.
    auto [it, added] = numbers_.try_emplace(std::move(key), static_cast<std::uint32_t>(keys_.size()));
    if (added) keys_.push_back(it->first);
    return it->second;
  }

 private:
  std::vector<std::string>& keys_;
  std::map<std::string, std::uint32_t, std::less<>> numbers_;
};

bool is_integer_column(const db::Statement& st, int i) {
  return sqlite3_column_type(st.handle(), i) == SQLITE_INTEGER;
}

// Every live entry in the order of the report index, with its project's
// client; none when a value is of another kind than the schema's.
db::Result<std::shared_ptr<const ReportTable>> load_report_table(db::Connection& conn, std::int64_t version) {
  auto table = std::make_shared<ReportTable>();
  table->version = version;
  ReportKeyNumbers numbers(table->keys);

  std::unordered_map<std::uint32_t, std::uint32_t> client_of;  // project number -> client number
  // Projects go first, so that each entry's client can be looked up while the entries are read.
  auto projects = TRY(conn.prepare("SELECT id, client_id FROM projects"));
  while (TRY(projects.step())) {
    const auto project = numbers.of(projects, 0);
    const auto client = numbers.of(projects, 1);
    if (!project || !client) return std::shared_ptr<const ReportTable>{};
    client_of[*project] = *client;
  }

  auto st = TRY(conn.prepare(R"sql(
    SELECT te.started_at, te.ended_at, te.status, te.billable, te.project_id, te.category_id
    FROM time_entries te
    WHERE te.deleted_at IS NULL
    ORDER BY te.started_at;
  )sql"));
  while (TRY(st.step())) {
    // One unfit value, NULL included, gives up the whole table, since leaving out a single row
    // would make sums wrong without notice.
    if (!is_integer_column(st, 0) || !is_integer_column(st, 1) || !is_integer_column(st, 3) ||
        sqlite3_column_type(st.handle(), 2) != SQLITE_TEXT)
      return std::shared_ptr<const ReportTable>{};
    const auto project = numbers.of(st, 4);
    const auto category = numbers.of(st, 5);
    if (!project || !category) return std::shared_ptr<const ReportTable>{};
    std::int64_t ms = 0;
    // Stored times can be any 64-bit integers, and overflow in a plain signed subtraction would be
    // undefined.
    if (__builtin_sub_overflow(st.get_int64(1), st.get_int64(0), &ms))
      return std::shared_ptr<const ReportTable>{};
    // Points into SQLite's memory, which holds only until the next step; it is used before that.
    const std::string_view status(reinterpret_cast<const char*>(sqlite3_column_text(st.handle(), 2)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(st.handle(), 2)));
    const auto client = client_of.find(*project);
    // An entry without a project, or whose project has no row, gets no client. Any status other
    // than the two leaves both flags false.
    table->rows.push_back({.started_at = st.get_int64(0),
                           .ms = ms,
                           .billable = st.get_int64(3),
                           .project = *project,
                           .category = *category,
                           .client = client == client_of.end() ? ReportTable::kNoKey : client->second,
                           .approved = status == word(EntryStatus::Approved),
                           .pending = status == word(EntryStatus::Pending)});
  }
  return std::shared_ptr<const ReportTable>(std::move(table));
}

}  // namespace

db::Result<void> ensure_report_tracking(db::Connection& conn) {
  // In one savepoint: the triggers never exist without the table.
  auto savepoint = TRY(db::Savepoint::begin(conn, "report_tracking"));
  // OR IGNORE keeps the number on repeated calls; going back to 0 could make an outdated table
  // look current. The triggers run inside the writer's transaction, so a change and its new number
  // become visible together. The update trigger lists only columns that reports depend on: editing
  // a description does not raise the number, while setting `deleted_at` does.
  TRY(conn.exec(R"sql(
    CREATE TABLE IF NOT EXISTS entry_report_version (
      id INTEGER PRIMARY KEY CHECK (id = 1),
      n INTEGER NOT NULL
    );
    INSERT OR IGNORE INTO entry_report_version (id, n) VALUES (1, 0);
    CREATE TRIGGER IF NOT EXISTS time_entries_report_insert AFTER INSERT ON time_entries
    BEGIN
      UPDATE entry_report_version SET n = n + 1 WHERE id = 1;
    END;
    CREATE TRIGGER IF NOT EXISTS time_entries_report_update
    AFTER UPDATE OF id, started_at, ended_at, status, billable, project_id, category_id, deleted_at
    ON time_entries
    BEGIN
      UPDATE entry_report_version SET n = n + 1 WHERE id = 1;
    END;
    CREATE TRIGGER IF NOT EXISTS time_entries_report_delete AFTER DELETE ON time_entries
    BEGIN
      UPDATE entry_report_version SET n = n + 1 WHERE id = 1;
    END;
    CREATE TRIGGER IF NOT EXISTS projects_report_insert AFTER INSERT ON projects
    BEGIN
      UPDATE entry_report_version SET n = n + 1 WHERE id = 1;
    END;
    CREATE TRIGGER IF NOT EXISTS projects_report_update AFTER UPDATE OF id, client_id ON projects
    BEGIN
      UPDATE entry_report_version SET n = n + 1 WHERE id = 1;
    END;
    CREATE TRIGGER IF NOT EXISTS projects_report_delete AFTER DELETE ON projects
    BEGIN
      UPDATE entry_report_version SET n = n + 1 WHERE id = 1;
    END;
  )sql"));
  return savepoint.release();
}

db::Result<std::shared_ptr<const ReportTable>> ReportTables::current(db::Connection& conn, bool may_load) {
  if (!enabled_) return std::shared_ptr<const ReportTable>{};
  // The shared pointer keeps this table alive even if another thread stores a newer one meanwhile.
  auto kept = table_.load();
  if (kept) {
    const auto version = TRY(read_report_version(conn));
    if (version && *version == kept->version) return kept;
  }
  if (!may_load || !has_report_tracking(conn)) return std::shared_ptr<const ReportTable>{};
  // The version and the rows from one snapshot.
  auto transaction = TRY(db::Transaction::begin(conn, db::Transaction::Kind::Deferred));
  // Read again inside the transaction: a number read earlier could belong to older data than the
  // rows that follow.
  const auto version = TRY(read_report_version(conn));
  if (!version) return std::shared_ptr<const ReportTable>{};
  auto table = TRY(load_report_table(conn, *version));
  TRY(transaction.commit());
  // A null table is not stored. If two threads load at once the last store wins, and an older
  // table is caught by the version check on the next call.
  if (table) table_.store(table);
  return table;
}

}  // namespace activity
