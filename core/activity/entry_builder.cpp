/*
 * Turns recorded segments into time entries and keeps the stored entries in step with them. A
 * build first frees the open segment from an entry closed under it, then in one transaction loads
 * the window, groups segments by the gaps between them, writes the groups, relinks their segments
 * and queues classification. Entries other than live building ones are fixed: they hold segments
 * back and are not rewritten. The caller's OpenSegment must keep matching its row, so splitting
 * that row updates it too. Long windows can be divided into batches at the times that
 * entry_build_cuts finds.
 */
#include "activity/entry_builder.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/column_read.h"
#include "activity/snapshots.h"
#include "ai/classify_jobs.h"
#include "ai/entries_with_ai.h"
#include "util/try.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace activity {

namespace {

// Later minus earlier, never below zero.
std::int64_t since_ms(std::int64_t later, std::int64_t earlier) {
  return later > earlier ? later - earlier : 0;
}

// An open segment has no length yet, so it counts as one second here: enough to beat an
// application with no time, not one with two seconds.
constexpr std::int64_t kOpenSegmentWeightMs = 1'000;
constexpr std::size_t kMaxDescribedTitles = 3;

}  // namespace

// Adds up time per application and names the one with the largest total, followed by its first
// three distinct titles. Editor with 5 minutes and titles a and b beats Mail with 2 and gives
// "Editor: a, b". No segments give "Work".
std::string describe_segments(std::span<const SegmentBrief> segments) {
  struct AppTotal {
    std::string_view app;
    std::int64_t ms = 0;
    std::vector<std::string> titles;
  };
  std::vector<AppTotal> apps;  // in order of first appearance
  for (const auto& s : segments) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const AppTotal& a) { return a.app == s.app; });
    if (it == apps.end()) it = apps.insert(apps.end(), AppTotal{s.app, 0, {}});
    it->ms += s.ended_at ? since_ms(*s.ended_at, s.started_at) : kOpenSegmentWeightMs;
    std::string_view title = util::trim(s.title);
    if (!title.empty() && title != s.app && it->titles.size() < kMaxDescribedTitles &&
        std::find(it->titles.begin(), it->titles.end(), title) == it->titles.end())
      it->titles.emplace_back(title);
  }
  if (apps.empty()) return "Work";
  // On equal totals the application seen first wins.
  const AppTotal* winner = &apps.front();
  for (const auto& a : apps)
    if (a.ms > winner->ms) winner = &a;
  std::string out(winner->app);
  for (size_t i = 0; i < winner->titles.size(); ++i) {
    out += i == 0 ? ": " : ", ";
    out += winner->titles[i];
  }
  return out;
}

// Columns are read by position, so the order must match the SELECT in load_window_segments.
db::Result<SegmentBrief> read_segment_brief_row(const db::Statement& st) {
  SegmentBrief s;
  s.id = TRY(column::integer(st, 0));
  s.app = TRY(column::text(st, 1));
  s.title = TRY(column::text(st, 2));
  s.kind = TRY(column::text(st, 3));
  s.label = TRY(column::optional_text(st, 4));
  s.started_at = TRY(column::integer(st, 5));
  s.ended_at = TRY(column::optional_integer(st, 6));
  s.entry_id = TRY(column::optional_text(st, 7));
  return s;
}

std::vector<EntryCandidate> fixed_entry_candidates(std::span<const TimeEntry> loaded) {
  std::vector<EntryCandidate> out;
  for (const auto& e : loaded) {
    // A live building entry is left out because the build may rewrite or delete it. A deleted one
    // is fixed even if its status is building, so its id and span keep holding segments back.
    if (!e.deleted_at && e.status == EntryStatus::Building) continue;
    out.push_back(EntryCandidate{
        .deleted_at = e.deleted_at,
        .id = e.id,
        .description = e.description,
        .status = e.status,
        .source = e.source,
        .segment_ids = {},
        .category_id = e.category_id,
        .project_id = e.project_id,
        .approved_by = e.approved_by,
        .invoice_id = e.invoice_id,
        .started_at = e.started_at,
        .ended_at = e.ended_at,
        .created_at = e.created_at,
        .updated_at = e.updated_at,
        .billable = e.billable,
    });
  }
  return out;
}

// Picks the segments that may form groups, without breaks, segments of no positive length and
// those held back by a fixed entry. A dropped break leaves a gap, which splits a group if it is
// long enough.
std::vector<SegmentBrief> groupable_segments(std::span<const SegmentBrief> segments,
                                             std::span<const EntryCandidate> fixed, std::int64_t now) {
  IdSet fixed_ids;
  for (const auto& f : fixed) fixed_ids.insert(f.id);
  std::vector<SegmentBrief> out;
  for (const auto& s : segments) {
    if (s.kind == kKindBreak) continue;
    if (s.ended_at && *s.ended_at <= s.started_at) continue;
    // A link to an entry that is not fixed skips the overlap test, so segments of a building entry
    // can be grouped again even where a fixed entry covers their time.
    if (s.entry_id) {
      if (fixed_ids.contains(*s.entry_id)) continue;
    } else {
      // A closed segment stays out of every fixed entry's span; the open one
      // only out of deleted entries, tested over [start, now).
      const std::int64_t end = s.ended_at.value_or(now);
      const bool overlaps = std::any_of(fixed.begin(), fixed.end(), [&](const EntryCandidate& f) {
        if (!s.ended_at && !f.deleted_at) return false;
        // Half-open comparison, so touching is no overlap. A live entry over [100, 200) blocks a
        // closed segment [199, 300) and lets [200, 300) through.
        return s.started_at < f.ended_at && f.started_at < end;
      });
      if (overlaps) continue;
    }
    out.push_back(s);
  }
  return out;
}

// Builds one pending entry from a group, which must be non-empty and sorted by start. It takes the
// first entry id among the segments that is not yet used, so a building entry keeps its identity
// between builds. If an entry's segments fall into two groups, the earlier one keeps the id and
// the later one needs another, a new UUID if its segments offer none.
EntryCandidate make_entry_candidate(std::span<const SegmentBrief> group, std::int64_t end, std::int64_t now,
                                    IdSet& used_ids) {
  std::string id;
  for (const auto& s : group) {
    if (s.entry_id && !s.entry_id->empty() && !used_ids.contains(*s.entry_id)) {
      id = *s.entry_id;
      break;
    }
  }
  if (id.empty()) id = util::uuid_v7();
  used_ids.insert(id);
  EntryCandidate c;
  c.id = std::move(id);
  c.description = describe_segments(group);
  c.status = EntryStatus::Pending;
  c.source = EntrySource::Auto;
  for (const auto& s : group) c.segment_ids.push_back(s.id);
  c.started_at = group.front().started_at;
  c.ended_at = end;
  c.created_at = now;
  c.updated_at = now;
  return c;
}

// Closes a group when the gap to the next start exceeds kEntryThresholdMs, which is also the least
// length of a finished entry. Were it 10, closed segments [0, 6) and [16, 20) would form one group
// over [0, 20), while a start at 17 would begin a new group and the first, 6 long, would be
// dropped. The result holds the fixed candidates too, ordered by start.
std::vector<EntryCandidate> group_segments(std::span<const SegmentBrief> segments,
                                           std::span<const EntryCandidate> fixed, std::int64_t now) {
  std::vector<SegmentBrief> kept = groupable_segments(segments, fixed, now);
  std::stable_sort(kept.begin(), kept.end(),
                   [](const SegmentBrief& a, const SegmentBrief& b) { return a.started_at < b.started_at; });

  std::vector<EntryCandidate> out(fixed.begin(), fixed.end());
  IdSet used;
  // Seeding with the fixed ids keeps a group from taking over the id of a closed or deleted entry.
  for (const auto& f : fixed) used.insert(f.id);

  std::vector<SegmentBrief> group;
  std::int64_t running_end = 0;
  for (auto& s : kept) {
    const std::int64_t end = s.ended_at.value_or(now);
    if (group.empty()) {
      running_end = end;
    } else if (since_ms(s.started_at, running_end) <= kEntryThresholdMs) {
      // max keeps a short segment inside a longer one from pulling the end back: [0, 100) followed
      // by [20, 50) still ends at 100.
      running_end = std::max(running_end, end);
    } else {
      if (since_ms(running_end, group.front().started_at) >= kEntryThresholdMs)
        out.push_back(make_entry_candidate(group, running_end, now, used));
      group.clear();
      running_end = end;
    }
    group.push_back(std::move(s));
  }
  if (!group.empty()) {
    const bool has_open =
        std::any_of(group.begin(), group.end(), [](const SegmentBrief& s) { return !s.ended_at; });
    // The last group stays live while it has an open segment or ended no longer than the threshold
    // ago, since another segment could still join it. Live groups have no minimum length.
    if (has_open || since_ms(now, running_end) <= kEntryThresholdMs) {
      auto live = make_entry_candidate(group, running_end, now, used);
      live.status = EntryStatus::Building;
      live.description = kLiveEntryDescription;
      out.push_back(std::move(live));
    } else if (since_ms(running_end, group.front().started_at) >= kEntryThresholdMs) {
      out.push_back(make_entry_candidate(group, running_end, now, used));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const EntryCandidate& a, const EntryCandidate& b) {
    return a.started_at < b.started_at;
  });
  return out;
}

// Finds live building entries whose id no written group took, for instance after their segments
// joined a group that kept another id. write_entries deletes them.
std::vector<std::string> stale_building_entries(std::span<const TimeEntry> loaded, const IdSet& written_ids) {
  std::vector<std::string> out;
  for (const auto& e : loaded)
    if (!e.deleted_at && e.status == EntryStatus::Building && !written_ids.contains(e.id))
      out.push_back(e.id);
  return out;
}

// Queues a classify job for pending entries that have neither a suggestion nor such a job, so
// entries already handled are passed over. Manual entries qualify when their description is empty
// and they have ended by now. Returns the number queued.
db::Result<std::uint32_t> enqueue_missing_classifications(db::Connection& conn, std::int64_t since,
                                                          std::int64_t until, std::int64_t now) {
  // The unary plus keeps the planner on the end-and-start index: the status
  // index would visit every pending entry of the history, the start index
  // every entry since the first.
  static constexpr std::string_view kSql = R"sql(
    SELECT e.id FROM time_entries e
    WHERE e.deleted_at IS NULL AND +e.status = 'pending'
      AND (e.source = 'auto' OR (e.source = 'manual' AND e.description = '' AND e.ended_at <= ?3))
      AND e.ended_at >= ?1 AND +e.started_at <= ?2
      AND NOT EXISTS (SELECT 1 FROM suggestions s WHERE s.entry_id = e.id)
      AND NOT EXISTS (
        SELECT 1 FROM classify_jobs j WHERE j.entry_id = e.id AND j.kind = 'classify'
      );
  )sql";
  std::vector<std::string> ids;
  {
    auto st = TRY(conn.query(kSql, since, until, now));
    while (TRY(st.step())) ids.push_back(TRY(column::text(st, 0)));
  }
  for (const auto& id : ids) TRY(ai::store::enqueue_job(conn, id, ai::store::JobKind::Classify, now));
  return static_cast<std::uint32_t>(ids.size());
}

// Cuts a segment in two: the existing row keeps its id, entry and start, and a new row carries the
// rest with the old end. An open segment from 100 cut at 160 becomes [100, 160) and an open row
// from 160. The caller must pass a time inside the segment, as it is not checked here.
db::Result<void> split_segment(db::Connection& conn, std::optional<OpenSegment>& current,
                               std::int64_t segment_id, std::string_view entry_id, std::int64_t at,
                               const std::optional<std::string>& remainder_entry_id) {
  static constexpr std::string_view kRead = R"sql(
    SELECT id, app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url, domain, entry_id
    FROM segments WHERE id = ?1 AND entry_id = ?2;
  )sql";
  static constexpr std::string_view kEnd = R"sql(
    UPDATE segments SET ended_at = ?1 WHERE id = ?2;
  )sql";
  static constexpr std::string_view kInsertRemainder = R"sql(
    INSERT INTO segments (app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url,
                          domain, entry_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12);
  )sql";
  Segment seg;
  {
    auto st = TRY(conn.query(kRead, segment_id, entry_id));
    if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
    seg = TRY(read_segment_row(st));
  }
  // A cut without its remainder would lose the rest of the segment.
  auto sp = TRY(db::Savepoint::begin(conn, "split_segment"));
  TRY(conn.execute(kEnd, at, segment_id));
  TRY(conn.execute(kInsertRemainder, seg.app, seg.title, seg.kind, seg.label, at, seg.ended_at, seg.reviewed,
                   seg.app_id, seg.bundle_id, seg.url, seg.domain, remainder_entry_id));
  const std::int64_t remainder_id = conn.last_insert_rowid();
  TRY(sp.release());
  // The open segment goes on in the remainder, so the caller's handle moves to it. This waits
  // until the savepoint is released, so an earlier failure leaves the handle unchanged.
  if (current && current->id == segment_id) {
    current->id = remainder_id;
    current->started_at = at;
  }
  return {};
}

namespace {

// Step 1: the open segment must not stay inside an entry that the user closed
// (approved, or otherwise no longer building) while the segment ran on.
db::Result<void> free_open_segment(db::Connection& conn, std::optional<OpenSegment>& current,
                                   std::int64_t now) {
  if (!current) return {};
  static constexpr std::string_view kClosedEntry = R"sql(
    SELECT e.id, e.ended_at FROM segments s JOIN time_entries e ON e.id = s.entry_id
    WHERE s.id = ?1 AND s.ended_at IS NULL
      AND e.status != 'building' AND e.deleted_at IS NULL AND e.ended_at < ?2;
  )sql";
  std::string entry_id;
  std::int64_t entry_end = 0;
  {
    auto st = TRY(conn.query(kClosedEntry, current->id, now));
    if (!TRY(st.step())) return {};
    entry_id = TRY(column::text(st, 0));
    entry_end = TRY(column::integer(st, 1));
  }
  // With an entry end of 200, a segment started at 200 has nothing to leave behind and is unlinked
  // whole. One started at 150 is cut, leaving [150, 200) in the entry and the rest free for
  // grouping.
  if (current->started_at >= entry_end) {
    return conn.execute("UPDATE segments SET entry_id = NULL WHERE id = ?1;", current->id);
  }
  return split_segment(conn, current, current->id, entry_id, entry_end, std::nullopt);
}

// Selects by start with both bounds included, so a segment that began before the window is not
// loaded even if it reaches into it.
db::Result<std::vector<SegmentBrief>> load_window_segments(db::Connection& conn, std::int64_t since,
                                                           std::int64_t until) {
  static constexpr std::string_view kSql = R"sql(
    SELECT id, app, title, kind, label, started_at, ended_at, entry_id
    FROM segments
    WHERE started_at >= ?1 AND started_at <= ?2
    ORDER BY started_at ASC;
  )sql";
  auto st = TRY(conn.query(kSql, since, until));
  std::vector<SegmentBrief> out;
  while (TRY(st.step())) out.push_back(TRY(read_segment_brief_row(st)));
  return out;
}

db::Result<std::vector<TimeEntry>> load_window_entries(db::Connection& conn, std::int64_t since,
                                                       std::int64_t until) {
  // On the end-and-start index (the plus keeps the planner off the start
  // index, which would walk from the first entry): one pass over the ends
  // since the window's start, reading only the rows that start in time.
  static constexpr std::string_view kSql = R"sql(
    SELECT id, started_at, ended_at, description, category_id, project_id, status, approved_by,
           source, billable, invoice_id, created_at, updated_at, deleted_at, description_origin
    FROM time_entries
    WHERE ended_at >= ?1 AND +started_at <= ?2;
  )sql";
  auto st = TRY(conn.query(kSql, since, until));
  return collect_time_entries(st);
}

// Entries outside the window that segments of the window still point at (an
// entry whose span the user shortened keeps its segments). Those that are no
// longer "building" must stay fixed like the window's own, or a group of
// their segments would take over their id and rewrite them.
db::Result<void> add_referenced_fixed_entries(db::Connection& conn, std::span<const SegmentBrief> segments,
                                              std::vector<TimeEntry>& loaded) {
  static constexpr std::string_view kSql = R"sql(
    SELECT id, started_at, ended_at, description, category_id, project_id, status, approved_by,
           source, billable, invoice_id, created_at, updated_at, deleted_at, description_origin
    FROM time_entries
    WHERE id IN (SELECT value FROM json_each(?1))
      AND (status != 'building' OR deleted_at IS NOT NULL);
  )sql";
  IdSet known;
  for (const auto& e : loaded) known.insert(e.id);
  nlohmann::json missing = nlohmann::json::array();
  for (const auto& s : segments)
    if (s.entry_id && known.insert(*s.entry_id).second) missing.push_back(*s.entry_id);
  if (missing.empty()) return {};
  // The ids travel as one JSON array in a single parameter, so the SQL does not depend on their
  // number. Invalid UTF-8 is replaced, where the default handler would throw.
  auto st = TRY(conn.query(kSql, missing.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  auto extra = TRY(collect_time_entries(st));
  loaded.insert(loaded.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  return {};
}

// Steps 3 to 10, inside the build's transaction.
db::Result<bool> write_entries(db::Connection& conn, std::int64_t since, std::int64_t until,
                               std::int64_t now) {
  // A new row starts as an automatic, unbillable entry without category or project. On a conflict
  // those columns and created_at keep their stored values, and the description is replaced only
  // while its origin is template, so other wording survives rebuilds.
  static constexpr std::string_view kUpsert = R"sql(
    INSERT INTO time_entries (id, started_at, ended_at, description, category_id, project_id, status, source,
                              billable, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, NULL, NULL, ?5, 'auto', 0, ?6, ?6)
    ON CONFLICT(id) DO UPDATE SET
      started_at = excluded.started_at,
      ended_at = excluded.ended_at,
      status = excluded.status,
      description = CASE WHEN time_entries.description_origin = 'template'
                         THEN excluded.description ELSE time_entries.description END,
      updated_at = excluded.updated_at;
  )sql";
  static constexpr std::string_view kAssign = R"sql(
    UPDATE segments SET entry_id = ?1 WHERE id = ?2;
  )sql";

  const auto segments = TRY(load_window_segments(conn, since, until));
  auto loaded = TRY(load_window_entries(conn, since, until));
  TRY(add_referenced_fixed_entries(conn, segments, loaded));
  const auto fixed = fixed_entry_candidates(loaded);
  IdSet fixed_ids;
  for (const auto& f : fixed) fixed_ids.insert(f.id);
  const auto candidates = group_segments(segments, fixed, now);

  // Both maps refer to strings inside segments and loaded, so neither vector may change while they
  // are in use.
  std::unordered_map<std::int64_t, const std::optional<std::string>*> entry_of_segment;
  for (const auto& s : segments) entry_of_segment.emplace(s.id, &s.entry_id);
  std::unordered_map<std::string_view, EntryStatus> loaded_status;
  for (const auto& e : loaded) loaded_status.emplace(e.id, e.status);

  bool changed = false;
  IdSet written;
  auto upsert = TRY(conn.prepare(kUpsert));
  auto assign = TRY(conn.prepare(kAssign));
  for (const auto& c : candidates) {
    if (fixed_ids.contains(c.id)) continue;
    written.insert(c.id);
    TRY(upsert.bind_all(c.id, c.started_at, c.ended_at, c.description, word(c.status), now));
    TRY(upsert.run());
    TRY(upsert.reset());
    for (std::int64_t sid : c.segment_ids) {
      const auto* had = entry_of_segment.at(sid);
      if (*had && **had == c.id) continue;
      TRY(assign.bind_all(c.id, sid));
      TRY(assign.run());
      TRY(assign.reset());
    }
    // A job is queued when an entry turns pending, either new or coming from building. A building
    // entry that merely grew does not count as a change, although its row is updated.
    auto it = loaded_status.find(c.id);
    if (it == loaded_status.end() || it->second != c.status) {
      changed = true;
      if (c.status == EntryStatus::Pending)
        TRY(ai::store::enqueue_job(conn, c.id, ai::store::JobKind::Classify, now));
    }
  }

  // Needs the complete set of written ids; inside the loop it could delete an entry that a later
  // candidate still takes over.
  for (const auto& id : stale_building_entries(loaded, written)) {
    TRY(delete_entry_cascade(conn, id));
    changed = true;
  }

  // Comes last so that it sees the entries and jobs written above and does not queue them twice.
  const std::uint32_t queued = TRY(enqueue_missing_classifications(conn, since, until, now));
  return changed || queued > 0;
}

// A live "building" entry that started before the window and whose segments
// all closed longer ago than the building window can no longer grow, but no
// window of the background rebuilds reaches it again: it would stay
// "building" and every reader would take "now" as its end (after a weekend,
// or a stop of the program, the last entry before it). Each one is built
// again over its own segments, which finishes it at its last segment's end.
db::Result<bool> finish_stale_building_entries(db::Connection& conn, std::int64_t before, std::int64_t now) {
  // COUNT(s.ended_at) skips nulls, so equal counts mean that no segment is open. The earliest and
  // latest starts are returned because write_entries selects segments by start.
  static constexpr std::string_view kStale = R"sql(
    SELECT MIN(s.started_at), MAX(s.started_at)
    FROM time_entries e JOIN segments s ON s.entry_id = e.id
    WHERE e.status = 'building' AND e.deleted_at IS NULL AND e.started_at < ?1
    GROUP BY e.id
    HAVING COUNT(*) = COUNT(s.ended_at) AND MAX(s.ended_at) < ?2;
  )sql";
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  {
    // A last end more than the threshold ago is what group_segments needs to finish a group; one
    // exactly that old would still be live.
    auto st = TRY(conn.query(kStale, before, now - kEntryThresholdMs));
    while (TRY(st.step())) spans.emplace_back(TRY(column::integer(st, 0)), TRY(column::integer(st, 1)));
  }
  bool changed = false;
  for (const auto& [first, last] : spans) changed = TRY(write_entries(conn, first, last, now)) || changed;
  return changed;
}

}  // namespace

// Builds one batch of a window. The open segment is freed in the first batch, before the
// transaction begins, so that step is not part of the commit below. Stale entries are finished in
// the last batch, measured against the start of the whole window and not of the batch.
db::Result<bool> build_entries_batch(db::Connection& conn, std::optional<OpenSegment>& current,
                                     const BuildBatch& batch, std::int64_t now) {
  if (batch.first) TRY(free_open_segment(conn, current, now));
  // Immediate takes SQLite's write lock at the start, so no other connection can write between the
  // reads and the writes that rest on them.
  auto tx = TRY(db::Transaction::begin(conn, db::Transaction::Kind::Immediate));
  bool changed = TRY(write_entries(conn, batch.since, batch.until, now));
  if (batch.last) changed = TRY(finish_stale_building_entries(conn, batch.window_since, now)) || changed;
  TRY(tx.commit());
  return changed;
}

db::Result<bool> build_entries(db::Connection& conn, std::optional<OpenSegment>& current, std::int64_t since,
                               std::int64_t until, std::int64_t now) {
  return build_entries_batch(conn, current, BuildBatch{.since = since, .until = until, .window_since = since},
                             now);
}

// Returns segment starts at which the window can be divided without splitting a group, an entry's
// span or an entry's set of segments. A cut needs at least min_segments since the previous one;
// the last batch may hold fewer. An empty result means one piece.
db::Result<std::vector<std::int64_t>> entry_build_cuts(db::Connection& conn, std::int64_t since,
                                                       std::int64_t until, std::int64_t now,
                                                       std::size_t min_segments) {
  static constexpr std::string_view kSegments = R"sql(
    SELECT started_at, ended_at, entry_id FROM segments
    WHERE started_at >= ?1 AND started_at <= ?2
    ORDER BY started_at ASC;
  )sql";
  static constexpr std::string_view kEntries = R"sql(
    SELECT started_at, ended_at FROM time_entries
    WHERE ended_at >= ?1 AND started_at <= ?2
    ORDER BY started_at ASC;
  )sql";
  // An open segment counts as endless, so no cut is placed after its start.
  constexpr std::int64_t kOpen = std::numeric_limits<std::int64_t>::max();
  struct Span {
    std::int64_t first = 0;
    std::int64_t last = 0;
  };
  std::vector<Span> segments;                            // start, end (kOpen while open)
  std::unordered_map<std::string, Span> entry_segments;  // an entry's first and last segment start
  {
    auto st = TRY(conn.query(kSegments, since, until));
    while (TRY(st.step())) {
      const std::int64_t start = TRY(column::integer(st, 0));
      segments.push_back({start, TRY(column::optional_integer(st, 1)).value_or(kOpen)});
      if (auto id = TRY(column::optional_text(st, 2))) {
        auto [it, fresh] = entry_segments.try_emplace(std::move(*id), Span{start, start});
        if (!fresh) it->second.last = start;
      }
    }
  }
  std::vector<Span> entries;
  {
    auto st = TRY(conn.query(kEntries, since, until));
    while (TRY(st.step())) entries.push_back({TRY(column::integer(st, 0)), TRY(column::integer(st, 1))});
  }
  std::vector<Span> owned;  // by first segment, as the sweep below wants them
  owned.reserve(entry_segments.size());
  for (const auto& [id, span] : entry_segments) owned.push_back(span);
  std::sort(owned.begin(), owned.end(), [](const Span& a, const Span& b) { return a.first < b.first; });

  // One sweep over the segment starts, each a possible cut: what started
  // before it must end before it (segments, entries, an entry's segments).
  std::vector<std::int64_t> cuts;
  // The lowest value means nothing seen yet. since_ms would overflow on it, but cuts are tried
  // from the second segment on, when segment_end already holds a real end.
  std::int64_t segment_end = std::numeric_limits<std::int64_t>::min();
  std::int64_t entry_end = segment_end;
  std::int64_t owned_last = segment_end;
  std::size_t next_entry = 0;
  std::size_t next_owned = 0;
  std::size_t in_batch = 0;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const std::int64_t at = segments[k].first;
    // Equal starts cannot be parted by a time, so the start must be later than the previous one.
    // The two cursors below move when a start passes this test and then catch up on what was
    // passed over.
    if (k > 0 && at > segments[k - 1].first && at <= now && in_batch >= min_segments) {
      for (; next_entry < entries.size() && entries[next_entry].first < at; ++next_entry)
        entry_end = std::max(entry_end, entries[next_entry].last);
      for (; next_owned < owned.size() && owned[next_owned].first < at; ++next_owned)
        owned_last = std::max(owned_last, owned[next_owned].last);
      // The gap must exceed the threshold, the same limit at which group_segments splits. An entry
      // ending exactly at the cut forbids it, because load_window_entries includes that end and
      // the batch after the cut would load the entry as well.
      if (segment_end < at && since_ms(at, segment_end) > kEntryThresholdMs && entry_end < at &&
          owned_last < at) {
        cuts.push_back(at);
        in_batch = 0;
      }
    }
    segment_end = std::max(segment_end, segments[k].last);
    ++in_batch;
  }
  return cuts;
}

// The build is committed before the list is read, so the result reflects what was stored; a failed
// build returns its error and no list.
db::Result<std::vector<TimeEntry>> rebuild_entries(db::Connection& conn, std::optional<OpenSegment>& current,
                                                   std::int64_t since, std::int64_t until, std::int64_t now) {
  TRY(build_entries(conn, current, since, until, now));
  return ai::store::list_entries_with_ai(conn, since, until);
}

}  // namespace activity
