/*
 * Carries an operation on time entries from opening its savepoint to pushing its undo item.
 * run_entries_frame opens a HistoryFrame, reads the entry rows and suggestion outcomes, runs the
 * operation, reads both again, releases the frame and only then turns the differences into a
 * record. A failed step returns early through TRY, which destroys the frame and so rolls it back.
 * The snapshot, event and row-writing functions work on a plain connection and open no frame
 * themselves. Errors travel back as db::Result, except in the event writers, which drop them.
 */
#include "activity/history/history_frame.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "activity/entry_builder.h"
#include "activity/time_entry.h"
#include "util/json_reader.h"
#include "util/try.h"
#include "util/uuid.h"

namespace activity::history {

namespace {

// Accepts ASCII letters, underscores and, from the second character on, digits: "a1" passes, while
// "1a", an empty name and "suggestions s" do not.
bool plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok =
        c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// ---- the frame ----

db::Result<HistoryFrame> HistoryFrame::open(ActivityStore& store) {
  std::optional<db::Transaction> tx;
  // SQLite refuses a BEGIN inside an open transaction. When the caller already has one, tx stays
  // empty and release() leaves the commit to that caller.
  if (store.connection.autocommit())
    tx.emplace(TRY(db::Transaction::begin(store.connection, db::Transaction::Kind::Immediate)));
  auto sp = TRY(db::Savepoint::begin(store.connection, "history"));
  return HistoryFrame(store, std::move(tx), std::move(sp));
}

// The capture state is copied here, before the operation can touch it; roll_back() and a failed
// commit put this copy back.
HistoryFrame::HistoryFrame(ActivityStore& store, std::optional<db::Transaction> tx, db::Savepoint sp)
    : store_(&store), capture_(store.copy_capture()), tx_(std::move(tx)) {
  savepoint_.emplace(std::move(sp));
}

// Clearing the source's store_ turns its destructor into a no-op. Otherwise the moved-from frame
// would roll back the work of the frame that lives on.
HistoryFrame::HistoryFrame(HistoryFrame&& o) noexcept
    : store_(std::exchange(o.store_, nullptr)), capture_(std::move(o.capture_)), tx_(std::move(o.tx_)) {
  if (o.savepoint_) savepoint_.emplace(std::move(*o.savepoint_));
  // A moved-from optional still counts as holding a value, so the source's members are emptied by
  // hand.
  o.savepoint_.reset();
  o.tx_.reset();
}

// Does nothing after a successful release(), because store_ is null by then.
HistoryFrame::~HistoryFrame() { roll_back(); }

// Undoes from the inside out: the savepoint first, then the transaction if this frame began one,
// then the capture state. Setting store_ to null last makes a second call harmless.
void HistoryFrame::roll_back() {
  if (store_ == nullptr) return;
  if (savepoint_) savepoint_->rollback();
  savepoint_.reset();
  if (tx_) tx_->rollback();
  tx_.reset();
  store_->restore_capture(capture_);
  store_ = nullptr;
}

db::Result<void> HistoryFrame::release() {
  // A null store_ means the frame has already finished, whether by release, rollback or move.
  if (store_ == nullptr) return {};
  if (auto r = savepoint_->release(); !r) {
    // savepoint_ still holds its value here, so roll_back() can undo the savepoint as well as the
    // transaction.
    roll_back();
    return r;
  }
  savepoint_.reset();
  // Some failures appear only now, such as a broken deferred foreign key. SQLite keeps the
  // transaction open after that kind of failed COMMIT, so this path relies on dropping tx_ to end
  // it. The savepoint is already gone, which leaves only the capture state to put back.
  if (tx_) {
    auto r = tx_->commit();
    tx_.reset();
    if (!r) {
      store_->restore_capture(capture_);
      store_ = nullptr;
      return r;
    }
  }
  store_ = nullptr;
  return {};
}

// ---- snapshots ----

db::Result<db::Statement*> StatementCache::get(std::string_view sql) {
  // std::map never moves its nodes, so pointers handed out earlier stay valid as statements are
  // added. Asking for the same SQL again resets that one statement, which ends any read still in
  // progress on it.
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    // If preparing fails, TRY returns before anything is stored, so the cache holds only usable
    // statements.
    it = statements_.emplace(std::string(sql), TRY(conn_->prepare(sql))).first;
  } else {
    TRY(it->second.reset());
  }
  return &it->second;
}

namespace {

// The kEntryRowColumns of the time_entries rows that `from` (naming the
// table "t") picks.
std::string entry_row_select(std::string_view from) {
  // The column order must match kEntryRowColumns, because rows are stored and compared by
  // position. updated_at is left out, so a write that touches only that column does not count as a
  // change.
  return fmt::format(
      "SELECT t.id, t.started_at, t.ended_at, t.description, t.description_origin, t.category_id, "
      "t.project_id, t.status, t.approved_by, t.source, t.billable, t.invoice_id, t.created_at, t.deleted_at "
      "FROM {};",
      from);
}

EntryRowSnapshot read_entry_row(const db::Statement& st) {
  EntryRowSnapshot row;
  row.reserve(kEntryRowColumns.size());
  for (int i = 0; i < static_cast<int>(kEntryRowColumns.size()); ++i) row.push_back(st.get_value(i));
  return row;
}

}  // namespace

db::Result<std::optional<EntryRowSnapshot>> snapshot_entry_row(StatementCache& cache, std::string_view id) {
  static const std::string kSql = entry_row_select("time_entries t WHERE t.id = ?1");
  db::Statement& st = *TRY(cache.get(kSql));
  TRY(st.bind(1, id));
  // No row is a normal answer here, not an error.
  if (!TRY(st.step())) return std::optional<EntryRowSnapshot>();
  EntryRowSnapshot row = read_entry_row(st);
  // The statement stopped on its row rather than at the end, so the reset closes the read. It
  // comes after read_entry_row because a reset ends access to the columns.
  TRY(st.reset());
  return std::optional<EntryRowSnapshot>(std::move(row));
}

// This cache lasts for a single call, so a loop over many entries should pass its own.
db::Result<std::optional<EntryRowSnapshot>> snapshot_entry_row(db::Connection& conn, std::string_view id) {
  StatementCache cache(conn);
  return snapshot_entry_row(cache, id);
}

db::Result<OutcomeMap> snapshot_outcomes(db::Connection& conn, const std::set<std::string>& entry_ids) {
  // Driven by the list, one index search per entry ("entry_id IN (SELECT
  // ...)" would first copy the list into a temporary index).
  static constexpr std::string_view kSql =
      "SELECT s.id, s.outcome FROM json_each(?1) AS l JOIN suggestions s ON s.entry_id = l.value;";
  OutcomeMap out;
  if (entry_ids.empty()) return out;
  auto st = TRY(conn.query(kSql, json::dump(json::Value(entry_ids))));
  while (TRY(st.step())) {
    std::optional<std::string> outcome;
    // SQL NULL stays nullopt, which keeps "no outcome" apart from an empty text when the maps are
    // compared.
    if (!st.is_null(1)) outcome = st.get_text(1);
    out[st.get_text(0)] = std::move(outcome);
  }
  return out;
}

// A suggestion found in only one of the maps gives no change. With before {s1: null, s2: "auto"}
// and after {s0: "new", s1: "accepted", s2: "auto"}, only s1 is reported, from null to "accepted".
std::vector<OutcomeChange> changed_outcomes(const OutcomeMap& before, const OutcomeMap& after) {
  std::vector<OutcomeChange> changes;
  for (const auto& [id, outcome] : after) {
    auto it = before.find(id);
    if (it == before.end() || it->second == outcome) continue;
    changes.push_back(OutcomeChange{id, it->second, outcome});
  }
  return changes;
}

// ---- shared steps ----

void record_event(StatementCache& cache, std::string_view entry_id, std::string_view kind,
                  std::string_view actor, const std::optional<std::string>& payload, std::int64_t at) {
  static constexpr std::string_view kSql =
      "INSERT INTO entry_events (id, entry_id, kind, actor, payload, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6);";
  auto st = cache.get(kSql);
  if (!st) return;
  if ((*st)->bind_all(util::uuid_v7(), entry_id, kind, actor, payload, at)) (void)(*st)->run();
}

void record_event(db::Connection& conn, std::string_view entry_id, std::string_view kind,
                  std::string_view actor, const std::optional<std::string>& payload, std::int64_t at) {
  StatementCache cache(conn);
  record_event(cache, entry_id, kind, actor, payload, at);
}

void record_events(db::Connection& conn, std::span<const std::string> entry_ids, std::string_view kind,
                   std::string_view actor, const std::optional<std::string>& payload, std::int64_t at) {
  if (entry_ids.empty()) return;
  static constexpr std::string_view kSql = R"sql(
    INSERT INTO entry_events (id, entry_id, kind, actor, payload, at)
    SELECT e.value ->> 0, e.value ->> 1, ?1, ?2, ?3, ?4 FROM json_each(?5) AS e;
  )sql";
  json::Value events = json::Value::array();
  // Each element is a pair of a fresh event id and an entry id, which the SELECT takes apart with
  // ->> 0 and ->> 1. Entries a and b become [[id1,"a"],[id2,"b"]] and so two rows.
  for (const auto& id : entry_ids) events.push_back({util::uuid_v7(), id});
  (void)conn.execute(kSql, kind, actor, payload, at, json::dump(events));
}

std::string action_payload(std::string_view label) {
  json::Value v = json::Value::object();
  v["action"] = std::string(label);
  return json::dump(v);
}

db::Result<void> refresh_template_description(db::Connection& conn, std::string_view entry_id) {
  const TimeEntry entry = TRY(get_time_entry(conn, entry_id));
  // A description that did not come from the template is left alone, as is an entry still being
  // built. An unknown id has already failed in get_time_entry.
  if (entry.status == EntryStatus::Building || entry.description_origin != "template") return {};
  static constexpr std::string_view kSegments =
      "SELECT id, app, title, kind, label, started_at, ended_at, entry_id\n"
      "                 FROM segments WHERE entry_id = ?1 ORDER BY started_at;";
  std::vector<SegmentBrief> worked;
  {
    // The inner block ends the SELECT before the UPDATE below runs.
    auto st = TRY(conn.query(kSegments, entry_id));
    while (TRY(st.step())) {
      SegmentBrief s = TRY(read_segment_brief_row(st));
      if (s.kind != kKindBreak) worked.push_back(std::move(s));
    }
  }
  if (worked.empty()) return {};
  return conn.execute("UPDATE time_entries SET description = ?1 WHERE id = ?2;", describe_segments(worked),
                      entry_id);
}

// Values travel as bound parameters, but SQL cannot bind names, hence the checks. Columns id and
// kind give "(id, kind) VALUES (?, ?)". A bad name or a count mismatch is answered before anything
// is prepared.
db::Result<void> insert_row(db::Connection& conn, std::string_view table,
                            std::span<const std::string> columns, std::span<const SqlValue> values) {
  // Names are spliced into the statement, so only plain identifiers pass.
  if (!plain_identifier(table)) return std::unexpected(fmt::format("not a table name: {}", table));
  for (const auto& c : columns)
    if (!plain_identifier(c)) return std::unexpected(fmt::format("not a column name: {}", c));
  if (columns.size() != values.size())
    return std::unexpected(
        fmt::format("{} values for {} columns of {}", values.size(), columns.size(), table));
  std::string marks;
  for (size_t i = 0; i < columns.size(); ++i) marks += i == 0 ? "?" : ", ?";
  auto st = TRY(
      conn.prepare(fmt::format("INSERT INTO {} ({}) VALUES ({});", table, fmt::join(columns, ", "), marks)));
  TRY(bind_params(st, values));
  return st.run();
}

// Rows go in exactly in the order given. An error stops the loop with earlier rows already
// inserted, so undoing those is left to the enclosing savepoint or transaction.
db::Result<void> restore_rows(db::Connection& conn, std::span<const RowSnapshot> groups) {
  for (const auto& g : groups)
    for (const auto& row : g.rows) TRY(insert_row(conn, g.table, g.columns, row));
  return {};
}

// 9223372036854775807 still fits; one more is refused, since the cast would turn it into a
// negative time.
db::Result<std::int64_t> stored_time(std::uint64_t ms) {
  if (ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected(std::string(kTimeRangeText));
  return static_cast<std::int64_t>(ms);
}

// ---- the entries frame ----

namespace {

// Every listed entry's row in one statement (a statement per entry costs more
// than reading the row); an id without a row maps to nothing. `listed` is
// `ids` as a JSON list.
db::Result<EntryRows> snapshot_entries(db::Connection& conn, const std::set<std::string>& ids,
                                       const std::string& listed) {
  EntryRows rows;
  // Every id gets a key before the query runs, so an entry without a row still appears and the
  // at() in run_entries_frame cannot throw. The set is sorted, which makes the end the right hint
  // each time.
  for (const auto& id : ids) rows.emplace_hint(rows.end(), id, std::nullopt);
  if (ids.empty()) return rows;
  // Driven by the list, one index search per entry ("id IN (SELECT ...)"
  // would first copy the list into a temporary index).
  static const std::string kSql =
      entry_row_select("json_each(?1) AS l JOIN time_entries t ON t.id = l.value");
  auto st = TRY(conn.query(kSql, listed));
  while (TRY(st.step())) {
    auto it = rows.find(st.get_text(0));
    if (it != rows.end()) it->second = read_entry_row(st);
  }
  return rows;
}

}  // namespace

db::Result<EntryRows> snapshot_entry_rows(db::Connection& conn, const std::set<std::string>& ids) {
  return snapshot_entries(conn, ids, json::dump(json::Value(ids)));
}

db::Result<void> run_entries_frame(ActivityStore& store, std::string_view label,
                                   const std::set<std::string>& ids,
                                   const std::function<db::Result<void>()>& op) {
  return run_entries_frame(store, label, ids, [&](const EntryRows&, const SuggestionRows&) { return op(); });
}

db::Result<void> run_entries_frame(
    ActivityStore& store, std::string_view label, const std::set<std::string>& ids,
    const std::function<db::Result<void>(const EntryRows& before, const SuggestionRows& suggestions)>& op) {
  auto frame = TRY(HistoryFrame::open(store));
  auto& conn = store.connection;
  const std::string listed = json::dump(json::Value(ids));
  EntryRows before = TRY(snapshot_entries(conn, ids, listed));
  // The suggestions are read whole once: the outcomes before and whatever the
  // operation plans from them.
  const SuggestionRows suggestions =
      TRY(ai::store::suggestion_outcome_rows(conn, std::vector<std::string>(ids.begin(), ids.end())));
  OutcomeMap outcomes_before;
  for (const auto& s : suggestions) outcomes_before[s.id] = s.outcome;
  TRY(op(before, suggestions));
  // Read before the release, so that another connection's later write cannot slip into the undo
  // item.
  EntryRows after = TRY(snapshot_entries(conn, ids, listed));
  const OutcomeMap outcomes_after = TRY(snapshot_outcomes(conn, ids));
  // The push waits for this to succeed; a failed commit must not leave an undo item for work that
  // was rolled back.
  TRY(frame.release());

  EntriesRecord record{std::string(label), {}, changed_outcomes(outcomes_before, outcomes_after)};
  for (auto& [id, row] : after) {
    // An entry with no row afterwards is not recorded, as a change needs a row to show as its
    // result.
    if (!row) continue;
    auto& was = before.at(id);
    // An entry that had no row before has no value in was, so it is recorded as a change with an
    // empty earlier state.
    if (was && *was == *row) continue;
    record.changes.push_back(EntryChange{id, std::move(*row), std::move(was), std::nullopt});
  }
  // A changed outcome is enough for an item even when no row differs. When nothing changed,
  // skipping the push also keeps the redo list, which push() would clear.
  if (!record.changes.empty() || !record.outcomes.empty()) store.history.push(HistoryItem{std::move(record)});
  return {};
}

}  // namespace activity::history
