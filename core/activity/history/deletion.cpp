#include "activity/history/deletion.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "activity/history/history_frame.h"
#include "util/try.h"

namespace activity::history {

namespace {

constexpr std::string_view kEntrySegments =
    "SELECT id, app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url, domain, "
    "entry_id "
    "FROM segments WHERE entry_id = ?1;";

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

db::Result<void> refuse_if(bool condition, const char* text) {
  if (condition) return std::unexpected(std::string(text));
  return {};
}

// Every compare-and-set must change exactly one row.
db::Result<void> expect_one_change(db::Connection& conn) {
  if (conn.changes() != 1) return std::unexpected(std::string(kDeletionConflictText));
  return {};
}

// Step 5 of the snapshot: the live entries with `column` = value, refused when
// one is approved or invoiced.
db::Result<void> collect_linked_entries(db::Statement& st, const std::string& value,
                                        std::map<std::string, EntryLinks>& into) {
  TRY(st.reset());
  TRY(st.bind(1, value));
  while (TRY(st.step())) {
    if (st.get_text(5) == "approved") return std::unexpected(std::string(kAffectsApprovedText));
    if (!st.is_null(4)) return std::unexpected(std::string(kAffectsInvoicedText));
    EntryLinks links;
    links.deleted_at = st.get<std::optional<std::int64_t>>(3);
    links.category_id = st.get<std::optional<std::string>>(1);
    links.project_id = st.get<std::optional<std::string>>(2);
    into[st.get_text(0)] = std::move(links);
  }
  return {};
}

}  // namespace

db::Result<DeletionSnapshot> snapshot_deletion(db::Connection& conn, std::span<const std::string> ids,
                                               const std::optional<std::string>& category,
                                               const std::optional<std::string>& project, std::int64_t now) {
  DeletionSnapshot snap;
  snap.at = now;
  const std::set<std::string> entry_ids(ids.begin(), ids.end());
  std::set<std::string> category_set, project_set;
  if (category) category_set.insert(*category);
  if (project) project_set.insert(*project);

  for (const auto& id : entry_ids) {
    auto st =
        TRY(conn.query("SELECT category_id, project_id, deleted_at, status FROM time_entries WHERE id = ?1 "
                       "AND deleted_at IS NULL;",
                       id));
    if (!TRY(st.step())) return std::unexpected(std::string(db::kNoRows));
    if (st.get_text(3) == "approved") return std::unexpected(std::string(kLockedText));
    if (auto c = st.get<std::optional<std::string>>(0)) category_set.insert(*c);
    if (auto p = st.get<std::optional<std::string>>(1)) project_set.insert(*p);
    for (auto& s : TRY(entry_segments(conn, id, now))) snap.segments.push_back(std::move(s));
  }

  for (const auto& id : category_set) {
    auto archived = TRY(conn.query_optional<bool>(
        "SELECT archived FROM categories WHERE id = ?1 AND deleted_at IS NULL;", id));
    if (archived) snap.categories.push_back(DeletedCategory{id, *archived});
  }
  for (const auto& id : project_set) {
    if (TRY(conn.query_value<bool>(
            "SELECT EXISTS(SELECT 1 FROM projects WHERE id = ?1 AND deleted_at IS NULL);", id)))
      snap.projects.push_back(id);
  }

  std::map<std::string, EntryLinks> touched;
  struct Pass {
    const char* column;
    const std::set<std::string>* values;
  };
  for (const Pass& pass :
       {Pass{"id", &entry_ids}, Pass{"category_id", &category_set}, Pass{"project_id", &project_set}}) {
    auto st =
        TRY(conn.prepare(fmt::format("SELECT id, category_id, project_id, deleted_at, invoice_id, status "
                                     "FROM time_entries WHERE {} = ?1 AND "
                                     "deleted_at IS NULL;",
                                     pass.column)));
    for (const auto& value : *pass.values) TRY(collect_linked_entries(st, value, touched));
  }

  auto category_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::any_of(snap.categories, [&](const auto& c) { return c.id == *id; });
  };
  auto project_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::binary_search(snap.projects, *id);
  };
  snap.entries.reserve(touched.size());
  for (auto& [id, before] : touched) {
    EntryLinks after = before;
    if (entry_ids.contains(id)) after.deleted_at = now;
    if (category_deleted(before.category_id)) after.category_id.reset();
    if (project_deleted(before.project_id)) after.project_id.reset();
    snap.entries.push_back(EntryLinkChange{id, std::move(before), std::move(after)});
  }

  std::set<std::string> seen_rules, seen_apps;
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

db::Result<void> apply_deletion(const DeletionSnapshot& snap, db::Connection& conn, bool reverse,
                                std::int64_t now) {
  if (!reverse) {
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
      auto current = TRY(entry_segments(conn, change.id, snap.at));
      std::vector<Segment> copies;
      for (const auto& s : snap.segments)
        if (s.entry_id == change.id) copies.push_back(s);
      auto by_id = [](const Segment& a, const Segment& b) { return a.id < b.id; };
      std::ranges::sort(current, by_id);
      std::ranges::sort(copies, by_id);
      TRY(refuse_if(current != copies, kDeletionConflictText));
    }
  }

  {
    // The compare-and-set also refuses an approved entry; only when it
    // changed nothing is the reason looked up, so that a locked entry answers
    // the lock and anything else the conflict.
    auto update = TRY(
        conn.prepare("UPDATE time_entries SET category_id = ?1, project_id = ?2, deleted_at = ?3, updated_at "
                     "= ?4 WHERE id = ?5 "
                     "AND category_id IS ?6 AND project_id IS ?7 AND deleted_at IS ?8 AND invoice_id IS NULL "
                     "AND status IS NOT 'approved';"));
    for (const auto& change : snap.entries) {
      const EntryLinks& from = reverse ? change.after : change.before;
      const EntryLinks& to = reverse ? change.before : change.after;
      if (from == to) continue;
      TRY(update.reset());
      TRY(update.bind_all(to.category_id, to.project_id, to.deleted_at, now, change.id, from.category_id,
                          from.project_id, from.deleted_at));
      TRY(update.run());
      if (conn.changes() == 1) continue;
      const auto approved = TRY(conn.query_optional<bool>(
          "SELECT status = 'approved' FROM time_entries WHERE id = ?1;", change.id));
      TRY(refuse_if(approved.value_or(false), kLockedText));
      return std::unexpected(std::string(kDeletionConflictText));
    }
  }

  const std::optional<std::int64_t> none;
  const std::optional<std::int64_t> at = snap.at;
  for (const auto& c : snap.categories) {
    TRY(
        conn.execute("UPDATE categories SET deleted_at = ?1, archived = ?2, updated_at = ?3 WHERE id = ?4 "
                     "AND deleted_at IS ?5;",
                     reverse ? none : at, reverse ? c.archived : true, now, c.id, reverse ? at : none));
    TRY(expect_one_change(conn));
  }
  for (const auto& [table, ids] : {std::pair{"projects", &snap.projects}, std::pair{"rules", &snap.rules}}) {
    auto st = TRY(conn.prepare(fmt::format(
        "UPDATE {} SET deleted_at = ?1, updated_at = ?2 WHERE id = ?3 AND deleted_at IS ?4;", table)));
    for (const auto& id : *ids) {
      TRY(st.reset());
      TRY(st.bind_all(reverse ? none : at, now, id, reverse ? at : none));
      TRY(st.run());
      TRY(expect_one_change(conn));
    }
  }

  auto category_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::any_of(snap.categories, [&](const auto& c) { return c.id == *id; });
  };
  auto project_deleted = [&](const std::optional<std::string>& id) {
    return id && std::ranges::find(snap.projects, *id) != snap.projects.end();
  };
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
    TRY(expect_one_change(conn));
  }

  if (!reverse) {
    auto st = TRY(conn.prepare("DELETE FROM segments WHERE id = ?1 AND entry_id IS ?2;"));
    for (const auto& s : snap.segments) {
      TRY(st.reset());
      TRY(st.bind_all(s.id, s.entry_id));
      TRY(st.run());
      TRY(expect_one_change(conn));
    }
  } else {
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
  auto tx = TRY(db::Transaction::begin(conn, db::Transaction::Kind::Immediate));
  DeletionSnapshot snap = TRY(snapshot_deletion(conn, ids, category, project, now));
  if (snap.entries.empty() && snap.categories.empty() && snap.projects.empty())
    return std::unexpected(std::string(kNothingToDeleteText));
  TRY(apply_deletion(snap, conn, false, now));
  TRY(tx.commit());
  forget_deleted_open_segment(store, snap);
  store.history.push(HistoryItem{std::move(snap)});
  return {};
}

}  // namespace activity::history
