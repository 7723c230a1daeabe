#include "activity/history/undo_redo.h"
#include "activity/entry_words.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <utility>

#include "activity/history/deletion.h"
#include "activity/history/entry_edits.h"
#include "activity/history/history_frame.h"
#include "activity/history/split_merge.h"
#include "util/json_reader.h"
#include "util/try.h"
#include "util/unicode.h"

namespace activity::history {

namespace {

db::Result<void> conflict() { return std::unexpected(std::string(kConflictText)); }
db::Result<void> locked() { return std::unexpected(std::string(kLockedText)); }

std::int64_t int_at(const EntryRowSnapshot& row, std::size_t col) {
  const auto* v = std::get_if<std::int64_t>(&row[col]);
  return v ? *v : 0;
}

bool text_is(const EntryRowSnapshot& row, std::size_t col, std::string_view text) {
  const auto* v = std::get_if<std::string>(&row[col]);
  return v && *v == text;
}

bool is_approved(const EntryRowSnapshot& row) {
  return text_is(row, col::kStatus, word(EntryStatus::Approved));
}

void record_replay_event(db::Connection& conn, std::string_view entry_id, bool undo, std::string_view label,
                         std::int64_t now) {
  record_event(conn, entry_id, undo ? "undone" : "redone", "user", action_payload(label), now);
}

// An entry the operation created: removed on undo, written back on redo.
db::Result<void> replay_created(db::Connection& conn, EntryChange& change, bool undo) {
  if (undo) {
    const EntryRowSnapshot current = TRY(load_live_row(conn, change.id));
    if (is_approved(current)) return locked();
    change.removed_rows = TRY(delete_entry_cascade(conn, change.id));
    return {};
  }
  if (!change.removed_rows) return conflict();
  TRY(restore_rows(conn, *change.removed_rows));
  const EntryRowSnapshot restored = TRY(load_live_row(conn, change.id));
  TRY(overlaps_approved(conn, int_at(restored, col::kStartedAt), int_at(restored, col::kEndedAt)));
  change.removed_rows.reset();
  return {};
}

// A row that undo and redo may write: present, not deleted, not invoiced.
bool is_live(const std::optional<EntryRowSnapshot>& row) {
  return row && std::holds_alternative<std::monostate>((*row)[col::kDeletedAt]) &&
         std::holds_alternative<std::monostate>((*row)[col::kInvoiceId]);
}

// Whether an entry that existed before the operation may be written back:
// its current row must still hold, in the columns the operation changed,
// what the other direction left (`expected`). Answers those columns.
db::Result<std::vector<std::size_t>> check_existing(const EntryRowSnapshot& current,
                                                    const EntryChange& change, bool undo) {
  const EntryRowSnapshot& expected = undo ? change.after : *change.before;
  const EntryRowSnapshot& target = undo ? *change.before : change.after;
  std::vector<std::size_t> columns = changed_columns(expected, target);

  if (is_approved(current)) {
    const bool approval_change =
        std::ranges::find(columns, col::kStatus) != columns.end() && !is_approved(target);
    if (!approval_change) return std::unexpected(std::string(kLockedText));
  }
  // A building entry keeps growing: its span and generated description may
  // have moved on since without that being a conflict.
  const bool still_building = text_is(current, col::kStatus, word(EntryStatus::Building)) &&
                              text_is(expected, col::kStatus, word(EntryStatus::Building));
  for (std::size_t c : columns) {
    if (still_building && c >= col::kStartedAt && c <= col::kDescription) continue;
    if (current[c] != expected[c]) return std::unexpected(std::string(kConflictText));
  }
  return columns;
}

// The changed columns written back to one entry.
db::Result<void> write_existing(StatementCache& cache, const EntryChange& change,
                                std::span<const std::size_t> columns, bool undo, std::int64_t now) {
  const EntryRowSnapshot& target = undo ? *change.before : change.after;
  std::string assignments;
  for (std::size_t c : columns) assignments += fmt::format("{} = ?, ", kEntryRowColumns[c]);
  db::Statement& st =
      *TRY(cache.get(fmt::format("UPDATE time_entries SET {}updated_at = ? WHERE id = ?;", assignments)));
  int index = 0;
  for (std::size_t c : columns) TRY(st.bind(++index, target[c]));
  TRY(st.bind(++index, now));
  TRY(st.bind(++index, change.id));
  return st.run();
}

// An entry that existed before the operation: the changed columns written
// back where they still hold what the other direction left.
db::Result<void> replay_existing(StatementCache& cache, const EntryChange& change, bool undo,
                                 std::int64_t now) {
  const EntryRowSnapshot current = TRY(load_live_row(cache, change.id));
  const std::vector<std::size_t> columns = TRY(check_existing(current, change, undo));
  return write_existing(cache, change, columns, undo, now);
}

// A value that comes back unchanged from a statement's JSON list: NULL, an
// integer, or valid UTF-8 text without NUL (the JSON writer replaces invalid
// UTF-8; a real or a blob would come back as another value or kind).
bool travels_as_json(const SqlValue& v) {
  if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<std::int64_t>(v)) return true;
  const auto* text = std::get_if<std::string>(&v);
  return text && text->find('\0') == std::string::npos && util::is_valid_utf8(*text);
}

json::Value as_json(const SqlValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* text = std::get_if<std::string>(&v)) return *text;
  return nullptr;
}

// Every change of entries that existed before the operation, with one
// statement per set of changed columns: a statement per entry journals the
// pages it touches once for every entry, and costs many times the row it
// writes. The current rows are read in one statement and every change is
// checked, in the record's order, before anything is written; as each
// change reads and writes only its own row, the first refusal is the one
// entry-by-entry writing would give.
db::Result<void> replay_existing_entries(db::Connection& conn, const std::vector<EntryChange>& changes,
                                         bool undo, std::int64_t now) {
  std::set<std::string> ids;
  for (const auto& change : changes) ids.insert(change.id);
  const EntryRows current = TRY(snapshot_entry_rows(conn, ids));

  // Changed columns -> [id, value of each column] of the entries that change them.
  std::map<std::vector<std::size_t>, std::vector<json::Value>> groups;
  std::vector<std::pair<const EntryChange*, std::vector<std::size_t>>> one_by_one;
  for (const auto& change : changes) {
    const auto& row = current.at(change.id);
    if (!is_live(row)) return conflict();
    std::vector<std::size_t> columns = TRY(check_existing(*row, change, undo));
    const EntryRowSnapshot& target = undo ? *change.before : change.after;
    if (!std::ranges::all_of(columns, [&](std::size_t c) { return travels_as_json(target[c]); })) {
      one_by_one.emplace_back(&change, std::move(columns));
      continue;
    }
    json::Value values = json::Value::array();
    values.push_back(change.id);
    for (std::size_t c : columns) values.push_back(as_json(target[c]));
    groups[std::move(columns)].push_back(std::move(values));
  }

  for (const auto& [columns, rows] : groups) {
    std::string assignments;
    for (std::size_t i = 0; i < columns.size(); ++i)
      assignments += fmt::format("{} = u.value ->> {}, ", kEntryRowColumns[columns[i]], i + 1);
    TRY(conn.execute(fmt::format("UPDATE time_entries SET {}updated_at = ?1 FROM json_each(?2) AS u "
                                 "WHERE time_entries.id = u.value ->> 0;",
                                 assignments),
                     now, json::dump(json::Value(rows))));
    TRY(expect_changed_rows(conn, rows.size(), kConflictText));
  }
  StatementCache cache(conn);
  for (const auto& [change, columns] : one_by_one) TRY(write_existing(cache, *change, columns, undo, now));
  return {};
}

// The outcomes written back where they still hold what the other direction
// left; others are left alone.
db::Result<void> replay_outcomes(db::Connection& conn, const std::vector<OutcomeChange>& outcomes, bool undo,
                                 std::int64_t now) {
  if (outcomes.empty()) return {};
  auto safe = [](const std::optional<std::string>& v) { return !v || travels_as_json(SqlValue(*v)); };
  if (std::ranges::all_of(outcomes,
                          [&](const OutcomeChange& o) { return safe(o.before) && safe(o.after); })) {
    json::Value listed = json::Value::array();
    for (const auto& o : outcomes) {
      const auto& to = undo ? o.before : o.after;
      const auto& from = undo ? o.after : o.before;
      listed.push_back({o.suggestion_id, to ? json::Value(*to) : json::Value(nullptr),
                        from ? json::Value(*from) : json::Value(nullptr)});
    }
    static constexpr std::string_view kSql = R"sql(
      UPDATE suggestions SET outcome = o.value ->> 1, updated_at = ?1
      FROM json_each(?2) AS o
      WHERE suggestions.id = o.value ->> 0 AND suggestions.outcome IS o.value ->> 2;
    )sql";
    return conn.execute(kSql, now, json::dump(listed));
  }
  StatementCache cache(conn);
  for (const auto& o : outcomes) {
    db::Statement& st = *TRY(
        cache.get("UPDATE suggestions SET outcome = ?1, updated_at = ?2 WHERE id = ?3 AND outcome IS ?4;"));
    TRY(st.bind_all(undo ? o.before : o.after, now, o.suggestion_id, undo ? o.after : o.before));
    TRY(st.run());
  }
  return {};
}

db::Result<void> replay_entries(db::Connection& conn, EntriesRecord& record, bool undo, std::int64_t now) {
  // A record that created an entry goes entry by entry, its steps in order,
  // and so does one with an id that the JSON list would not carry unchanged.
  // (A record names each entry once: it is built from a map by id.)
  if (std::ranges::all_of(record.changes, [](const EntryChange& c) {
        return c.before.has_value() && travels_as_json(SqlValue(c.id));
      })) {
    TRY(replay_existing_entries(conn, record.changes, undo, now));
  } else {
    StatementCache cache(conn);
    for (auto& change : record.changes) {
      if (change.before)
        TRY(replay_existing(cache, change, undo, now));
      else
        TRY(replay_created(conn, change, undo));
    }
  }
  TRY(replay_outcomes(conn, record.outcomes, undo, now));
  std::vector<std::string> replayed;
  for (const auto& change : record.changes)
    if (change.before) replayed.push_back(change.id);
  record_events(conn, replayed, undo ? "undone" : "redone", "user", action_payload(record.label), now);
  return {};
}

db::Result<void> undo_split(db::Connection& conn, SplitRecord& r, std::int64_t now) {
  const EntryRowSnapshot entry = TRY(load_live_row(conn, r.entry_id));
  const EntryRowSnapshot added = TRY(load_live_row(conn, r.new_id));
  if (is_approved(entry) || is_approved(added)) return locked();
  if (int_at(entry, col::kEndedAt) != r.at || int_at(added, col::kStartedAt) < r.at) return conflict();
  TRY(conn.execute("UPDATE segments SET entry_id = ?1 WHERE entry_id = ?2;", r.entry_id, r.new_id));
  const std::int64_t end = std::max(int_at(r.entry_before, col::kEndedAt), int_at(added, col::kEndedAt));
  TRY(
      conn.execute("UPDATE time_entries SET ended_at = ?1, status = ?2, description = ?3,\n"
                   "                   description_origin = ?4, updated_at = ?5\n"
                   "                 WHERE id = ?6;",
                   end, r.entry_before[col::kStatus], r.entry_before[col::kDescription],
                   r.entry_before[col::kDescriptionOrigin], now, r.entry_id));
  r.new_entry_rows = TRY(delete_entry_cascade(conn, r.new_id));
  return {};
}

db::Result<void> replay_split(ActivityStore& store, SplitRecord& r, bool undo, std::int64_t now) {
  if (undo) {
    TRY(undo_split(store.connection, r, now));
  } else {
    TRY(split_apply(store, r.entry_id, r.new_id, r.at, r.new_entry_rows, now));
    r.new_entry_rows.reset();
  }
  record_replay_event(store.connection, r.entry_id, undo, "Split", now);
  return {};
}

db::Result<void> undo_merge(db::Connection& conn, MergeRecord& r, std::int64_t now) {
  const EntryRowSnapshot primary = TRY(load_live_row(conn, r.primary_id));
  if (is_approved(primary)) return locked();
  if (auto secondary = TRY(snapshot_entry_row(conn, r.secondary_id));
      secondary && std::holds_alternative<std::monostate>((*secondary)[col::kDeletedAt]) &&
      is_approved(*secondary))
    return locked();
  if (!text_is(primary, col::kStatus, word(EntryStatus::Building)) &&
      (primary[col::kStartedAt] != r.primary_after[col::kStartedAt] ||
       primary[col::kEndedAt] != r.primary_after[col::kEndedAt]))
    return conflict();
  if (!r.secondary_rows) return conflict();
  TRY(restore_rows(conn, *r.secondary_rows));
  TRY(conn.execute(fmt::format("UPDATE segments SET entry_id = ?1 WHERE entry_id = ?2 AND {};",
                               r.secondary_after ? "started_at >= ?3" : "started_at < ?3"),
                   r.secondary_id, r.primary_id, r.border));
  const EntryRowSnapshot& before = r.primary_before;
  std::int64_t end = int_at(before, col::kEndedAt);
  if (text_is(before, col::kStatus, word(EntryStatus::Building)))
    end = std::max(end, int_at(primary, col::kEndedAt));
  TRY(
      conn.execute("UPDATE time_entries SET started_at = ?1, ended_at = ?2, status = ?3, approved_by = ?4,\n"
                   "                   description = ?5, description_origin = ?6, updated_at = ?7\n"
                   "                 WHERE id = ?8;",
                   before[col::kStartedAt], end, before[col::kStatus], before[col::kApprovedBy],
                   before[col::kDescription], before[col::kDescriptionOrigin], now, r.primary_id));
  TRY(
      conn.execute("UPDATE time_entries SET ended_at = MAX(ended_at, ?1), updated_at = ?2\n"
                   "                 WHERE id = ?3 AND status = 'building';",
                   primary[col::kEndedAt], now, r.secondary_id));
  r.secondary_rows.reset();
  return {};
}

db::Result<void> replay_merge(ActivityStore& store, MergeRecord& r, bool undo, std::int64_t now) {
  if (undo) {
    TRY(undo_merge(store.connection, r, now));
  } else {
    auto applied = TRY(merge_apply(store, r.primary_id, r.secondary_id, now));
    auto after = TRY(snapshot_entry_row(store.connection, r.primary_id));
    if (!after) return conflict();
    r.secondary_rows = std::move(applied.second);
    r.primary_after = std::move(*after);
  }
  record_replay_event(store.connection, r.primary_id, undo, "Merge", now);
  return {};
}

}  // namespace

db::Result<EntryRowSnapshot> load_live_row(db::Connection& conn, std::string_view id) {
  StatementCache cache(conn);
  return load_live_row(cache, id);
}

db::Result<EntryRowSnapshot> load_live_row(StatementCache& cache, std::string_view id) {
  auto row = TRY(snapshot_entry_row(cache, id));
  if (!is_live(row)) return std::unexpected(std::string(kConflictText));
  return std::move(*row);
}

std::vector<std::size_t> changed_columns(const EntryRowSnapshot& expected, const EntryRowSnapshot& target) {
  std::vector<std::size_t> out;
  const std::size_t n = std::min({expected.size(), target.size(), kEntryRowColumns.size()});
  for (std::size_t c = 1; c < n; ++c)
    if (expected[c] != target[c]) out.push_back(c);
  return out;
}

db::Result<void> reapply_item(ActivityStore& store, HistoryItem& item, bool undo, std::int64_t now) {
  struct Replay {
    ActivityStore& store;
    bool undo;
    std::int64_t now;
    db::Result<void> operator()(EntriesRecord& r) const {
      return replay_entries(store.connection, r, undo, now);
    }
    db::Result<void> operator()(SplitRecord& r) const { return replay_split(store, r, undo, now); }
    db::Result<void> operator()(MergeRecord& r) const { return replay_merge(store, r, undo, now); }
    db::Result<void> operator()(DeletionSnapshot& s) const {
      return apply_deletion(s, store.connection, undo, now);
    }
  };
  return std::visit(Replay{store, undo, now}, item.payload);
}

db::Result<std::optional<std::string>> undo_or_redo(ActivityStore& store, bool undo, std::int64_t now) {
  auto& from = undo ? store.history.undo : store.history.redo;
  auto& to = undo ? store.history.redo : store.history.undo;
  if (from.empty()) return std::optional<std::string>();
  HistoryItem item = std::move(from.back());
  from.pop_back();

  // The item is carried out on a copy, so that a failure half-way leaves the
  // original, with the rows it keeps for the way back, on its list.
  HistoryItem work = item;
  auto replayed = [&]() -> db::Result<void> {
    auto frame = TRY(HistoryFrame::open(store));
    TRY(reapply_item(store, work, undo, now));
    return frame.release();
  }();
  if (!replayed) {
    from.push_back(std::move(item));
    return std::unexpected(std::move(replayed).error());
  }
  if (const auto* deletion = std::get_if<DeletionSnapshot>(&work.payload); deletion && !undo)
    forget_deleted_open_segment(store, *deletion);
  std::string label(work.label());
  to.push_back(std::move(work));
  return std::optional<std::string>(std::move(label));
}

}  // namespace activity::history
