// The frame every undoable time-entry operation runs in: one "history"
// savepoint on the store's connection (inside a BEGIN IMMEDIATE transaction
// when the connection was in autocommit, so that a writer waits for the busy
// time-out rather than failing on a stale read), a copy of the capture state
// that a failure puts back, the before and after snapshots that become the
// undo item, and the helpers the operations share: entry events, template
// descriptions and writing saved rows back. The caller holds the store lock
// for the whole call; everything runs on the store's connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/activity_store.h"
#include "activity/history/history_records.h"
#include "ai/suggestions.h"
#include "util/sqlite.h"

namespace activity::history {

inline constexpr const char* kLockedText = "Approved entries are locked. Unapprove to change them.";
inline constexpr const char* kEndBeforeStartText = "Entry end must be after its start";
inline constexpr const char* kConflictText =
    "These entries have changed since; undo/redo cannot safely overwrite them.";
inline constexpr const char* kOverlapText =
    "This time range overlaps approved entries. Unapprove those entries before creating a manual entry here.";
// A time that the database's signed milliseconds cannot hold.
inline constexpr const char* kTimeRangeText = "range exceeds the supported timestamp";

// A statement over `rows` listed entries must have changed every one of them;
// fewer means one changed since (or its id did not survive the trip through
// the statement's JSON list): `conflict_text`.
inline db::Result<void> expect_changed_rows(db::Connection& conn, std::size_t rows,
                                            const char* conflict_text) {
  if (conn.changes() != static_cast<std::int64_t>(rows)) return std::unexpected(std::string(conflict_text));
  return {};
}

// The savepoint "history" with the kept capture state. Dropped without
// release(), it rolls the savepoint (and the transaction it began) back and
// puts the capture state back. Afterwards the connection is as the caller had
// it: in autocommit when it was.
class HistoryFrame {
 public:
  static db::Result<HistoryFrame> open(ActivityStore& store);
  HistoryFrame(HistoryFrame&&) noexcept;
  HistoryFrame& operator=(HistoryFrame&&) = delete;
  ~HistoryFrame();

  // RELEASE history (and COMMIT when the frame began the transaction). A
  // failure rolls everything back, restores the capture state and answers the
  // error.
  db::Result<void> release();
  void roll_back();

 private:
  HistoryFrame(ActivityStore& store, std::optional<db::Transaction> tx, db::Savepoint sp);
  ActivityStore* store_;
  ActivityStore::CaptureCopy capture_;
  std::optional<db::Transaction> tx_;
  std::optional<db::Savepoint> savepoint_;
};

// Statements prepared once for the length of one operation, for the steps it
// runs once per entry (preparing costs more than running most of them).
class StatementCache {
 public:
  explicit StatementCache(db::Connection& conn) : conn_(&conn) {}
  // The statement for `sql`, reset and without bindings.
  db::Result<db::Statement*> get(std::string_view sql);
  db::Connection& connection() { return *conn_; }

 private:
  db::Connection* conn_;
  std::map<std::string, db::Statement, std::less<>> statements_;
};

// The entry's row ("SELECT {} FROM time_entries WHERE id = ?1;"); nothing when
// there is no row. A deleted entry still gives its row.
db::Result<std::optional<EntryRowSnapshot>> snapshot_entry_row(db::Connection& conn, std::string_view id);
db::Result<std::optional<EntryRowSnapshot>> snapshot_entry_row(StatementCache& cache, std::string_view id);

using OutcomeMap = std::map<std::string, std::optional<std::string>>;
// suggestion id -> outcome, over every suggestion of the given entries.
db::Result<OutcomeMap> snapshot_outcomes(db::Connection& conn, const std::set<std::string>& entry_ids);
// Suggestions of `after` (ascending id) also in `before` with another outcome.
std::vector<OutcomeChange> changed_outcomes(const OutcomeMap& before, const OutcomeMap& after);

// Best effort: a failed insert never fails the operation that writes it.
void record_event(db::Connection& conn, std::string_view entry_id, std::string_view kind,
                  std::string_view actor, const std::optional<std::string>& payload, std::int64_t at);
void record_event(StatementCache& cache, std::string_view entry_id, std::string_view kind,
                  std::string_view actor, const std::optional<std::string>& payload, std::int64_t at);
// The same event for each entry of the list, in list order, in one statement.
void record_events(db::Connection& conn, std::span<const std::string> entry_ids, std::string_view kind,
                   std::string_view actor, const std::optional<std::string>& payload, std::int64_t at);
// The payload of "undone" and "redone": {"action":"<label>"}.
std::string action_payload(std::string_view label);

// Rebuilds a template description from the entry's non-break segments, for
// an entry that is not building; entries with only breaks keep theirs.
db::Result<void> refresh_template_description(db::Connection& conn, std::string_view entry_id);

// "INSERT INTO {table} ({columns}) VALUES (?, ...)" with the values bound by
// their kind. Table and column names must be plain identifiers.
db::Result<void> insert_row(db::Connection& conn, std::string_view table,
                            std::span<const std::string> columns, std::span<const SqlValue> values);
// Every saved row back, group by group, row by row.
db::Result<void> restore_rows(db::Connection& conn, std::span<const RowSnapshot> groups);

// entry id -> its row, nothing when there is none.
using EntryRows = std::map<std::string, std::optional<EntryRowSnapshot>>;
// Every suggestion row of the frame's entries.
using SuggestionRows = std::vector<ai::store::SuggestionOutcomeRow>;

// Every listed entry's row, read in one statement; an id without a row maps to
// nothing. A deleted entry still gives its row.
db::Result<EntryRows> snapshot_entry_rows(db::Connection& conn, const std::set<std::string>& ids);

// Runs an operation of kind entries: opens the frame, snapshots the entries
// of `ids` and their suggestion outcomes, runs `op`, snapshots again, releases
// and pushes one item labelled `label` when a row or an outcome changed. On
// any failure nothing is changed and nothing pushed.
db::Result<void> run_entries_frame(ActivityStore& store, std::string_view label,
                                   const std::set<std::string>& ids,
                                   const std::function<db::Result<void>()>& op);
// The same for an operation that plans from the rows of `ids` and their
// suggestions as the frame read them just before it runs (every id is a key
// of `before`).
db::Result<void> run_entries_frame(
    ActivityStore& store, std::string_view label, const std::set<std::string>& ids,
    const std::function<db::Result<void>(const EntryRows& before, const SuggestionRows& suggestions)>& op);

// An unsigned time from a payload as the database stores it.
db::Result<std::int64_t> stored_time(std::uint64_t ms);

}  // namespace activity::history
