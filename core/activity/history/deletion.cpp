/*
 * Deletes entries, categories and projects as one undoable step and clears what pointed at them:
 * links of other entries, rules and app defaults. A snapshot first records each affected row with
 * the values needed to go either way; applying it then writes the tables forwards, or backwards
 * for undo. Updates and deletes name the state they expect and count the rows they changed, so a
 * row that has moved on since gives an error. A fresh deletion reads and writes in one transaction
 * and may skip checks and use row numbers, while a stored snapshot is checked again. Applying a
 * stored snapshot opens no transaction here, so the caller has to undo the earlier writes when a
 * later one fails.
 */
#include "activity/history/deletion.h"
#include "activity/entry_words.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "activity/history/history_frame.h"
#include "util/json_reader.h"
#include "util/try.h"

namespace activity::history {

namespace {

// The column list has to stay in step with read_segment_row, which turns these rows into segments.
// There is no ordering, so code that compares two such lists must sort them first.
constexpr std::string_view kEntrySegments =
    "SELECT id, app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url, domain, "
    "entry_id "
    "FROM segments WHERE entry_id = ?1;";

// A segment still running has no end, and the copy gets `open_end` instead: one started at 400 and
// read with 1000 is kept as 400 to 1000. Undo therefore brings it back closed.
db::Result<std::vector<Segment>> entry_segments(db::Connection& conn, const std::string& entry_id,
                                                std::int64_t open_end) {
  std::vector<Segment> out;
  auto st = TRY(conn.query(kEntrySegments, entry_id));
  while (TRY(st.step())) {
    Segment s = TRY(read_segment_row(st));
    if (!s.ended_at) s.ended_at = open_end;
    out.push_back(std::move(s));
  }
  return out;
}

// Turns a condition into a result, so that a refusal can stand inside TRY like any other step that
// fails.
db::Result<void> refuse_if(bool condition, const char* text) {
  if (condition) return std::unexpected(std::string(text));
  return {};
}

// A live entry that the deletion touches, with its row number: valid only in
// the transaction that read it, where it finds the row without the id index.
struct TouchedEntry {
  EntryLinks links;
  std::int64_t rowid = 0;
};

// The live entries with `column` = value, refused when one is approved or
// invoiced.
db::Result<void> collect_linked_entries(db::Statement& st, const std::string& value,
                                        std::map<std::string, TouchedEntry>& into) {
  // The caller runs one prepared statement for many values, and SQLite refuses to bind to a
  // statement that is still in the middle of its rows.
  TRY(st.reset());
  TRY(st.bind(1, value));
  while (TRY(st.step())) {
    // One approved entry refuses the whole deletion, even if it would only lose a link. An entry
    // both approved and invoiced is reported as approved, because that test comes first.
    if (st.get_text(5) == word(EntryStatus::Approved))
      return std::unexpected(std::string(kAffectsApprovedText));
    if (!st.is_null(4)) return std::unexpected(std::string(kAffectsInvoicedText));
    // The map is keyed by id, so an entry found by its id and again by its category or project
    // stays one record.
    TouchedEntry& entry = into[st.get_text(0)];
    entry.links.deleted_at = st.get<std::optional<std::int64_t>>(3);
    entry.links.category_id = st.get<std::optional<std::string>>(1);
    entry.links.project_id = st.get<std::optional<std::string>>(2);
    entry.rowid = st.get<std::int64_t>(6);
  }
  return {};
}

// The snapshot, and in `rowids` (when given) the row number of each of its
// entries, in the order of `entries`.
db::Result<DeletionSnapshot> read_deletion(db::Connection& conn, std::span<const std::string> ids,
                                           const std::optional<std::string>& category,
                                           const std::optional<std::string>& project, std::int64_t now,
                                           std::vector<std::int64_t>* rowids) {
  DeletionSnapshot snap;
  // This one time becomes the deleted_at of the rows that are deleted and the end of open
  // segments. Undo later requires the deleted rows to hold exactly this value.
  snap.at = now;
  // The set drops repeated ids, which would otherwise copy an entry's segments twice and make the
  // second delete of a segment fail.
  const std::set<std::string> entry_ids(ids.begin(), ids.end());
  std::set<std::string> category_set, project_set;
  if (category) category_set.insert(*category);
  if (project) project_set.insert(*project);

  for (const auto& id : entry_ids) {
    auto st =
        TRY(conn.query("SELECT category_id, project_id, deleted_at, status FROM time_entries WHERE id = ?1 "
                       "AND deleted_at IS NULL;",
                       id));
    // A listed id without a live row fails the whole snapshot, unlike a category or project, which
    // is just left out when it is not live.
    if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
    if (st.get_text(3) == word(EntryStatus::Approved)) return std::unexpected(std::string(kLockedText));
    // A listed entry brings its own category and project into the deletion, so other entries that
    // hold those links are touched too.
    if (auto c = st.get<std::optional<std::string>>(0)) category_set.insert(*c);
    if (auto p = st.get<std::optional<std::string>>(1)) project_set.insert(*p);
    // Segments are copied for the listed entries only. An entry that merely loses a link keeps its
    // segments.
    for (auto& s : TRY(entry_segments(conn, id, now))) snap.segments.push_back(std::move(s));
  }

  for (const auto& id : category_set) {
    auto archived = TRY(conn.query_optional<bool>(
        "SELECT archived FROM categories WHERE id = ?1 AND deleted_at IS NULL;", id));
    // The old archived flag has to be kept, because deleting sets it to true and undo could not
    // tell what it was before.
    if (archived) snap.categories.push_back(DeletedCategory{id, *archived});
  }
  for (const auto& id : project_set) {
    if (TRY(conn.query_value<bool>(
            "SELECT EXISTS(SELECT 1 FROM projects WHERE id = ?1 AND deleted_at IS NULL);", id)))
      snap.projects.push_back(id);
  }

  std::map<std::string, TouchedEntry> touched;
  struct Pass {
    const char* column;
    const std::set<std::string>* values;
  };
  // The passes search by the ids collected, including categories and projects that turned out not
  // to be live. An entry found only through one of those has equal links before and after, and
  // applying the snapshot skips it.
  for (const Pass& pass :
       {Pass{"id", &entry_ids}, Pass{"category_id", &category_set}, Pass{"project_id", &project_set}}) {
    auto st = TRY(
        conn.prepare(fmt::format("SELECT id, category_id, project_id, deleted_at, invoice_id, status, rowid "
                                 "FROM time_entries WHERE {} = ?1 AND "
                                 "deleted_at IS NULL;",
                                 pass.column)));
    for (const auto& value : *pass.values) TRY(collect_linked_entries(st, value, touched));
  }

  auto category_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::any_of(snap.categories, [&](const auto& c) { return c.id == *id; });
  };
  // The projects were added from a set and so are in ascending order, which the binary search
  // needs.
  auto project_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::binary_search(snap.projects, *id);
  };
  snap.entries.reserve(touched.size());
  if (rowids) rowids->reserve(touched.size());
  for (auto& [id, entry] : touched) {
    // Row numbers and entries are added in the same loop, so position i means the same entry in
    // both lists; grouping by row number relies on that.
    if (rowids) rowids->push_back(entry.rowid);
    EntryLinks& before = entry.links;
    // The second copy must exist before the first is moved away below. For a deletion at 1000, a
    // listed entry in a deleted category goes from live with that category to deleted_at 1000
    // without one; an unlisted entry there loses the category but stays live.
    EntryLinks after = before;
    if (entry_ids.contains(id)) after.deleted_at = now;
    if (category_deleted(before.category_id)) after.category_id.reset();
    if (project_deleted(before.project_id)) after.project_id.reset();
    snap.entries.push_back(EntryLinkChange{id, std::move(before), std::move(after)});
  }

  // A rule or app can depend on both a deleted category and a deleted project and would be found
  // twice. The second copy would expect a state the first write had already changed, and the
  // deletion would fail as a conflict.
  std::set<std::string> seen_rules, seen_apps;
  // The column name serves both tables: category_id for rules becomes default_category_id for
  // apps. The name comes from fixed text in this function, while the id is bound as a parameter.
  auto collect_dependents = [&](const char* column, const std::string& id) -> db::Result<void> {
    {
      auto st = TRY(
          conn.query(fmt::format("SELECT id FROM rules WHERE {} = ?1 AND deleted_at IS NULL;", column), id));
      while (TRY(st.step())) {
        std::string rule = st.get_text(0);
        if (seen_rules.insert(rule).second) snap.rules.push_back(std::move(rule));
      }
    }
    auto st = TRY(conn.query(
        fmt::format("SELECT id, default_category_id, default_project_id FROM apps WHERE default_{} = ?1;",
                    column),
        id));
    while (TRY(st.step())) {
      AppDefaults app{st.get_text(0), st.get<std::optional<std::string>>(1),
                      st.get<std::optional<std::string>>(2)};
      if (seen_apps.insert(app.id).second) snap.apps.push_back(std::move(app));
    }
    return {};
  };
  for (const auto& c : snap.categories) TRY(collect_dependents("category_id", c.id));
  for (const auto& p : snap.projects) TRY(collect_dependents("project_id", p));
  return snap;
}

}  // namespace

// No row numbers are handed out, because they hold only within the transaction that read them and
// a snapshot may be applied later.
db::Result<DeletionSnapshot> snapshot_deletion(db::Connection& conn, std::span<const std::string> ids,
                                               const std::optional<std::string>& category,
                                               const std::optional<std::string>& project, std::int64_t now) {
  return read_deletion(conn, ids, category, project, now, nullptr);
}

namespace {

// The entries' compare-and-set one row at a time, in list order. The
// compare-and-set also refuses an approved entry; only when it changed nothing
// is the reason looked up, so that a locked entry answers the lock and
// anything else the conflict.
db::Result<void> update_links_one_by_one(const DeletionSnapshot& snap, db::Connection& conn, bool reverse,
                                         std::int64_t now) {
  // The old links are compared with IS, since an equals sign is never true for NULL and entries
  // without a category or project would not match.
  auto update = TRY(
      conn.prepare("UPDATE time_entries SET category_id = ?1, project_id = ?2, deleted_at = ?3, updated_at "
                   "= ?4 WHERE id = ?5 "
                   "AND category_id IS ?6 AND project_id IS ?7 AND deleted_at IS ?8 AND invoice_id IS NULL "
                   "AND status IS NOT 'approved';"));
  for (const auto& change : snap.entries) {
    const EntryLinks& from = reverse ? change.after : change.before;
    const EntryLinks& to = reverse ? change.before : change.after;
    // Entries whose links stay the same are not written, so their update time stays as it was.
    if (from == to) continue;
    TRY(update.reset());
    TRY(update.bind_all(to.category_id, to.project_id, to.deleted_at, now, change.id, from.category_id,
                        from.project_id, from.deleted_at));
    TRY(update.run());
    if (conn.changes() == 1) continue;
    // An entry that is gone gives no value here, which counts as not approved, so the answer is
    // the conflict text.
    const auto approved = TRY(
        conn.query_optional<bool>("SELECT status = 'approved' FROM time_entries WHERE id = ?1;", change.id));
    TRY(refuse_if(approved.value_or(false), kLockedText));
    return std::unexpected(std::string(kDeletionConflictText));
  }
  return {};
}

// Entry changes that share their links before and after, written together;
// the entries by id, or by row number when the snapshot's are at hand.
struct LinkGroup {
  // Both pointers lead into the snapshot's entries, so the snapshot must outlive the groups and
  // must not change meanwhile.
  const EntryLinks* from = nullptr;
  const EntryLinks* to = nullptr;
  json::Value ids = json::Value::array();
};

std::vector<LinkGroup> group_link_changes(const DeletionSnapshot& snap, bool reverse,
                                          std::span<const std::int64_t> rowids) {
  using Key = std::tuple<std::optional<std::int64_t>, std::optional<std::string>, std::optional<std::string>,
                         std::optional<std::int64_t>, std::optional<std::string>, std::optional<std::string>>;
  // Maps a combination of old and new links to its place in `groups`. If 300 entries lose the same
  // category and 100 of them also lose the same project, the result is two groups of 200 and 100
  // entries, provided their other links agree.
  std::map<Key, std::size_t> index;
  std::vector<LinkGroup> groups;
  for (std::size_t i = 0; i < snap.entries.size(); ++i) {
    const EntryLinkChange& change = snap.entries[i];
    const EntryLinks& from = reverse ? change.after : change.before;
    const EntryLinks& to = reverse ? change.before : change.after;
    if (from == to) continue;
    const Key key{from.deleted_at, from.category_id, from.project_id,
                  to.deleted_at,   to.category_id,   to.project_id};
    auto [it, added] = index.try_emplace(key, groups.size());
    if (added) groups.push_back(LinkGroup{&from, &to});
    if (rowids.empty())
      groups[it->second].ids.push_back(change.id);
    else
      groups[it->second].ids.push_back(rowids[i]);
  }
  return groups;
}

// The entries are found by id (or row number) alone: the unary plus keeps
// the planner from walking every entry that holds one of the links instead
// (for a cleared category, all entries without one).
constexpr std::string_view kLinksAre =
    "{} IN (SELECT value FROM json_each(?1)) AND +category_id IS ?2 AND +project_id IS ?3 AND +deleted_at IS "
    "?4 AND +invoice_id IS NULL AND +status IS NOT 'approved'";

// Parameters 1 to 4 are fixed by this condition as the ids, then the old category, project and
// deleted_at. A statement that uses it must number its own parameters from 5.
std::string links_are(bool by_rowid) { return fmt::format(kLinksAre, by_rowid ? "rowid" : "id"); }

// Whether every entry of the group still holds the group's links, unlocked.
db::Result<bool> group_unchanged(db::Connection& conn, const LinkGroup& g, const std::string& ids) {
  const auto n = TRY(conn.query_value<std::int64_t>(
      fmt::format("SELECT COUNT(*) FROM time_entries WHERE {};", links_are(false)), ids, g.from->category_id,
      g.from->project_id, g.from->deleted_at));
  // Comparing counts works because each entry appears once in a snapshot; a repeated id would
  // match one row but count twice.
  return n == static_cast<std::int64_t>(g.ids.size());
}

// One compare-and-set over the whole group, writing only the links that
// change: an index that holds none of them is left alone.
db::Result<void> update_group(db::Connection& conn, const LinkGroup& g, const std::string& ids, bool by_rowid,
                              std::int64_t now) {
  std::string assignments;
  // The first four places belong to the condition, and the new values follow. If only the category
  // changes, its value is parameter 5 and the update time parameter 6, giving "category_id = ?5,
  // updated_at = ?6".
  std::vector<SqlValue> params{SqlValue(ids), SqlValue(), SqlValue(), SqlValue()};
  auto from_value = [](const auto& v) { return v ? SqlValue(*v) : SqlValue(); };
  params[1] = from_value(g.from->category_id);
  params[2] = from_value(g.from->project_id);
  params[3] = from_value(g.from->deleted_at);
  auto assign = [&](std::string_view column, SqlValue value) {
    // The value goes in before the number is taken from the size, because SQL parameters count
    // from 1.
    params.push_back(std::move(value));
    assignments += fmt::format("{} = ?{}, ", column, params.size());
  };
  if (g.from->category_id != g.to->category_id) assign("category_id", from_value(g.to->category_id));
  if (g.from->project_id != g.to->project_id) assign("project_id", from_value(g.to->project_id));
  if (g.from->deleted_at != g.to->deleted_at) assign("deleted_at", from_value(g.to->deleted_at));
  params.emplace_back(now);
  // Each assignment ends in a comma, so the update time has to come last in the list.
  auto st = TRY(conn.prepare(fmt::format("UPDATE time_entries SET {}updated_at = ?{} WHERE {};", assignments,
                                         params.size(), links_are(by_rowid))));
  TRY(bind_params(st, params));
  TRY(st.run());
  return expect_changed_rows(conn, g.ids.size(), kDeletionConflictText);
}

// The entries' compare-and-set, a group at a time. Unless the snapshot was
// read in this transaction, every group is checked first; when one has
// changed, the row-by-row walk names the first entry that refuses, as it
// always has. `current_rowids`, when given, are the snapshot's row numbers,
// read in this transaction.
db::Result<void> update_links(const DeletionSnapshot& snap, db::Connection& conn, bool reverse,
                              std::int64_t now, const std::vector<std::int64_t>* current_rowids) {
  // Without row numbers an empty span is passed, which tells the grouping to collect ids instead.
  const std::vector<LinkGroup> groups =
      group_link_changes(snap, reverse, current_rowids ? *current_rowids : std::span<const std::int64_t>{});
  std::vector<std::string> ids;
  ids.reserve(groups.size());
  for (const auto& g : groups) ids.push_back(json::dump(g.ids));
  // All groups are checked before the first is written. Otherwise the row-by-row walk could meet
  // entries that an earlier group had already changed and blame them for the conflict.
  if (!current_rowids)
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (!TRY(group_unchanged(conn, groups[i], ids[i])))
        return update_links_one_by_one(snap, conn, reverse, now);
  for (std::size_t i = 0; i < groups.size(); ++i)
    TRY(update_group(conn, groups[i], ids[i], current_rowids != nullptr, now));
  return {};
}

// apply_deletion; `current_rowids` (the row numbers of the snapshot's
// entries) when the snapshot was read in this very transaction, so that the
// checks it made still hold and are not made again, and the row numbers find
// the entries.
db::Result<void> apply(const DeletionSnapshot& snap, db::Connection& conn, bool reverse, std::int64_t now,
                       const std::vector<std::int64_t>* current_rowids) {
  // Runs when a stored snapshot is applied forwards. An undo skips it, and a fresh deletion made
  // the same checks while reading.
  if (!reverse && !current_rowids) {
    // Looks up entries by link and not from the snapshot, so it also finds an approved entry that
    // got the category or project after the snapshot was taken.
    auto refuse_approved_links = [&](const char* column, const std::string& id) -> db::Result<void> {
      const bool approved = TRY(conn.query_value<bool>(
          fmt::format(
              "SELECT EXISTS(SELECT 1 FROM time_entries WHERE {} = ?1 AND deleted_at IS NULL AND status = "
              "'approved');",
              column),
          id));
      return refuse_if(approved, kLockedText);
    };
    for (const auto& c : snap.categories) TRY(refuse_approved_links("category_id", c.id));
    for (const auto& p : snap.projects) TRY(refuse_approved_links("project_id", p));
    for (const auto& change : snap.entries) {
      if (!change.after.deleted_at) continue;
      // Passing the snapshot's own time gives a segment that is still open the same end as its
      // copy; any other time would look like a change.
      auto current = TRY(entry_segments(conn, change.id, snap.at));
      std::vector<Segment> copies;
      for (const auto& s : snap.segments)
        if (s.entry_id == change.id) copies.push_back(s);
      auto by_id = [](const Segment& a, const Segment& b) { return a.id < b.id; };
      // With both lists in id order, one comparison notices a segment that was added, removed or
      // altered.
      std::ranges::sort(current, by_id);
      std::ranges::sort(copies, by_id);
      TRY(refuse_if(current != copies, kDeletionConflictText));
    }
  }

  // Entries are written before the other tables, so a locked entry is reported ahead of a conflict
  // in one of those.
  TRY(update_links(snap, conn, reverse, now, current_rowids));

  // Both values are optionals so that either can be bound in the same place, the empty one as
  // NULL.
  const std::optional<std::int64_t> none;
  const std::optional<std::int64_t> at = snap.at;
  // Deleting takes deleted_at from NULL to the snapshot's time and sets archived; undo goes from
  // that time back to NULL and restores the old flag. A category deleted at another time matches
  // neither way and ends in a conflict.
  for (const auto& c : snap.categories) {
    TRY(
        conn.execute("UPDATE categories SET deleted_at = ?1, archived = ?2, updated_at = ?3 WHERE id = ?4 "
                     "AND deleted_at IS ?5;",
                     reverse ? none : at, reverse ? c.archived : true, now, c.id, reverse ? at : none));
    TRY(expect_changed_rows(conn, 1, kDeletionConflictText));
  }
  for (const auto& [table, ids] : {std::pair{"projects", &snap.projects}, std::pair{"rules", &snap.rules}}) {
    auto st = TRY(conn.prepare(fmt::format(
        "UPDATE {} SET deleted_at = ?1, updated_at = ?2 WHERE id = ?3 AND deleted_at IS ?4;", table)));
    for (const auto& id : *ids) {
      TRY(st.reset());
      TRY(st.bind_all(reverse ? none : at, now, id, reverse ? at : none));
      TRY(st.run());
      TRY(expect_changed_rows(conn, 1, kDeletionConflictText));
    }
  }

  auto category_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::any_of(snap.categories, [&](const auto& c) { return c.id == *id; });
  };
  auto project_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::find(snap.projects, *id) != snap.projects.end();
  };
  // The snapshot stores an app's old defaults only, and the cleared ones are worked out again in
  // both directions. If the defaults were c1 and p9 and just c1 was deleted, deleting writes NULL
  // and p9, and undo expects NULL and p9 before it writes c1 and p9 back.
  for (const auto& app : snap.apps) {
    const std::optional<std::string> cleared_category =
        category_deleted(app.default_category_id) ? std::nullopt : app.default_category_id;
    const std::optional<std::string> cleared_project =
        project_deleted(app.default_project_id) ? std::nullopt : app.default_project_id;
    const auto& to_category = reverse ? app.default_category_id : cleared_category;
    const auto& to_project = reverse ? app.default_project_id : cleared_project;
    const auto& from_category = reverse ? cleared_category : app.default_category_id;
    const auto& from_project = reverse ? cleared_project : app.default_project_id;
    TRY(
        conn.execute("UPDATE apps SET default_category_id = ?1, default_project_id = ?2, updated_at = ?3 "
                     "WHERE id = ?4 AND "
                     "default_category_id IS ?5 AND default_project_id IS ?6;",
                     to_category, to_project, now, app.id, from_category, from_project));
    TRY(expect_changed_rows(conn, 1, kDeletionConflictText));
  }

  if (!reverse) {
    // Segments are removed for good, so the snapshot's copies are the only source for undo.
    // Matching the entry as well means that a segment moved to another entry stops the deletion.
    auto st = TRY(conn.prepare("DELETE FROM segments WHERE id = ?1 AND entry_id IS ?2;"));
    for (const auto& s : snap.segments) {
      TRY(st.reset());
      TRY(st.bind_all(s.id, s.entry_id));
      TRY(st.run());
      TRY(expect_changed_rows(conn, 1, kDeletionConflictText));
    }
  } else {
    // The rows come back with their old ids and entry links. The column order here has to match
    // the values bound below.
    auto st = TRY(
        conn.prepare("INSERT INTO segments (id, app, title, kind, label, started_at, ended_at, reviewed, "
                     "app_id, bundle_id, url, "
                     "domain, entry_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13);"));
    for (const auto& s : snap.segments) {
      TRY(st.reset());
      TRY(st.bind_all(s.id, s.app, s.title, s.kind, s.label, s.started_at, s.ended_at, s.reviewed, s.app_id,
                      s.bundle_id, s.url, s.domain, s.entry_id));
      TRY(st.run());
    }
  }
  return {};
}

}  // namespace

// Passing no row numbers makes the forward direction repeat its checks and finds entries by id,
// since the tables may have changed after the snapshot was read.
db::Result<void> apply_deletion(const DeletionSnapshot& snap, db::Connection& conn, bool reverse,
                                std::int64_t now) {
  return apply(snap, conn, reverse, now, nullptr);
}

// The store keeps its open segment in memory. If that segment's row was just deleted, the store
// must let go of it, or it would go on pointing at a row that no longer exists.
void forget_deleted_open_segment(ActivityStore& store, const DeletionSnapshot& snapshot) {
  if (!store.current()) return;
  const std::int64_t open_id = store.current()->id;
  if (std::ranges::none_of(snapshot.segments, [&](const Segment& s) { return s.id == open_id; })) return;
  store.forget_open_segment();
}

db::Result<void> delete_with_undo(ActivityStore& store, std::span<const std::string> ids,
                                  const std::optional<std::string>& category,
                                  const std::optional<std::string>& project, std::int64_t now) {
  auto& conn = store.connection;
  // An immediate transaction takes SQLite's write lock at the start, so no other connection can
  // write between reading and applying. The skipped checks and the use of row numbers depend on
  // this.
  auto tx = TRY(db::Transaction::begin(conn, db::Transaction::Kind::Immediate));
  std::vector<std::int64_t> rowids;
  DeletionSnapshot snap = TRY(read_deletion(conn, ids, category, project, now, &rowids));
  if (snap.entries.empty() && snap.categories.empty() && snap.projects.empty())
    return std::unexpected(std::string(kNothingToDeleteText));
  TRY(apply(snap, conn, false, now, &rowids));
  TRY(tx.commit());
  // The store's memory changes only after the commit, so a failed commit leaves the open segment
  // and the history as they were. The snapshot is read here before the next line moves it into the
  // history.
  forget_deleted_open_segment(store, snap);
  store.history.push(HistoryItem{std::move(snap)});
  return {};
}

}  // namespace activity::history
