// Building automatic time entries from segments: consecutive non-break
// segments with short gaps form a group; the newest group stays the live
// "building" entry while it can grow, finished groups become "pending"
// entries queued for classification. Entries that are no longer "building"
// (and deleted ones) are never rewritten. Runs on the store's connection with
// the store lock held by the caller for the whole call; the grouping helpers
// are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "activity/segment.h"
#include "activity/time_entry.h"
#include "util/sqlite.h"

namespace activity {

// One value serves three rules: the largest gap inside a group, the shortest
// finished group that becomes an entry, and how long after its end the last
// group stays live.
inline constexpr std::int64_t kEntryThresholdMs = 300'000;
inline constexpr const char* kLiveEntryDescription = "Untitled session";

// The part of a segment row the builder needs.
struct SegmentBrief {
  std::int64_t id = 0;
  std::string app;
  std::string title;
  std::string kind;
  std::optional<std::string> label;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;  // absent while open
  std::optional<std::string> entry_id;
  bool operator==(const SegmentBrief&) const = default;
};

// An entry as the builder sees it: built from a group, or copied from an
// existing entry (then without segment ids).
struct EntryCandidate {
  std::optional<std::int64_t> deleted_at;
  std::string id;
  std::string description;
  EntryStatus status = EntryStatus::Pending;
  EntrySource source = EntrySource::Auto;
  std::vector<std::int64_t> segment_ids;  // in start order
  std::optional<std::string> category_id;
  std::optional<std::string> project_id;
  std::optional<std::string> approved_by;
  std::optional<std::string> invoice_id;
  std::int64_t started_at = 0;
  std::int64_t ended_at = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  bool billable = false;
};

using IdSet = std::unordered_set<std::string>;

// The generated description: the application with the most time, with up to
// three of its distinct window titles ("App: t1, t2, t3"); "Work" for none.
std::string describe_segments(std::span<const SegmentBrief> segments);

// id, app, title, kind, label, started_at, ended_at, entry_id of the current row.
db::Result<SegmentBrief> read_segment_brief_row(const db::Statement& st);

// Candidates of the loaded entries the builder must keep as they are: every
// deleted entry and every one whose status is not "building".
std::vector<EntryCandidate> fixed_entry_candidates(std::span<const TimeEntry> loaded);

// The segments that may join a group, in the order given.
std::vector<SegmentBrief> groupable_segments(std::span<const SegmentBrief> segments,
                                             std::span<const EntryCandidate> fixed, std::int64_t now);

// The fixed candidates followed by the candidates built from the segments,
// sorted by start.
std::vector<EntryCandidate> group_segments(std::span<const SegmentBrief> segments,
                                           std::span<const EntryCandidate> fixed, std::int64_t now);

// A "pending" candidate of one group ending at `end`. Its id is the entry id
// the group's first segments already carry, unless already used; else new.
EntryCandidate make_entry_candidate(std::span<const SegmentBrief> group, std::int64_t end, std::int64_t now,
                                    IdSet& used_ids);

// Loaded live "building" entries that no written candidate took over.
std::vector<std::string> stale_building_entries(std::span<const TimeEntry> loaded, const IdSet& written_ids);

// Queues "classify" for pending entries of the window that have neither a
// suggestion nor a classify job; answers how many were queued.
db::Result<std::uint32_t> enqueue_missing_classifications(db::Connection& conn, std::int64_t since,
                                                          std::int64_t until, std::int64_t now);

// Cuts segment `segment_id` of entry `entry_id` at `at`: the first part stays
// in the entry, the remainder (open when the segment was) becomes a new row
// of `remainder_entry_id`. When `current` is this segment it moves to the
// remainder. Both rows change together or not at all.
db::Result<void> split_segment(db::Connection& conn, std::optional<OpenSegment>& current,
                               std::int64_t segment_id, std::string_view entry_id, std::int64_t at,
                               const std::optional<std::string>& remainder_entry_id);

// Builds the entries of the segments starting in [since, until], and
// finishes every live "building" entry that started before `since` and can
// no longer grow (its end becomes its last segment's end). `current` is the
// store's open segment. True when entries changed.
db::Result<bool> build_entries(db::Connection& conn, std::optional<OpenSegment>& current, std::int64_t since,
                               std::int64_t until, std::int64_t now);

// One window of a build cut into several (see entry_build_cuts): the first
// frees the open segment, the last finishes the stale "building" entries
// before the whole window's start, as build_entries does around its window.
struct BuildBatch {
  std::int64_t since = 0;
  std::int64_t until = 0;
  bool first = true;
  bool last = true;
  std::int64_t window_since = 0;
};

// Builds one window in its own write transaction.
db::Result<bool> build_entries_batch(db::Connection& conn, std::optional<OpenSegment>& current,
                                     const BuildBatch& batch, std::int64_t now);

// The segments a window of a cut build holds at least, unless it is the last.
inline constexpr std::size_t kBuildBatchSegments = 200;

// Where a build of [since, until] may be cut, in order: a window starts at
// each cut and ends just before the next. Building the windows one after the
// other gives what one build of the whole window gives, because a cut is
// only placed where no group can reach across it: every segment started
// before it ended more than the group gap earlier, no entry spans it, no
// entry has segments on both sides, and it is not after `now`. Each window
// holds at least `min_segments` segments. Reads only: a reading connection
// serves.
db::Result<std::vector<std::int64_t>> entry_build_cuts(db::Connection& conn, std::int64_t since,
                                                       std::int64_t until, std::int64_t now,
                                                       std::size_t min_segments);

// build_entries, then the entries overlapping [since, until] with their AI state.
db::Result<std::vector<TimeEntry>> rebuild_entries(db::Connection& conn, std::optional<OpenSegment>& current,
                                                   std::int64_t since, std::int64_t until, std::int64_t now);

// The window the background callers rebuild: the last 24 hours.
inline std::int64_t recent_build_since(std::int64_t now) { return now > 86'400'000 ? now - 86'400'000 : 0; }

}  // namespace activity
