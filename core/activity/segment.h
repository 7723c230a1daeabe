// Activity segments: one row of `segments` as the rest of the program sees it,
// and the store's in-memory copy of the one open row. Plain values; any thread.
// Times are milliseconds since the Unix epoch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/sqlite.h"

namespace activity {

inline constexpr const char* kKindActivity = "activity";
inline constexpr const char* kKindFocus = "focus";
inline constexpr const char* kKindBreak = "break";

struct Segment {
  std::int64_t id = 0;
  std::string app;
  std::string title;
  std::string kind;
  std::optional<std::string> label;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;  // absent while the segment is open
  bool reviewed = false;
  std::optional<std::string> app_id;
  std::optional<std::string> bundle_id;
  std::optional<std::string> url;
  std::optional<std::string> domain;
  std::optional<std::string> entry_id;  // the time entry that holds the segment

  bool operator==(const Segment&) const = default;
};

// The open row, kept in memory so that every tick compares against it
// without reading the database. Its row's `ended_at` is NULL.
struct OpenSegment {
  std::int64_t id = 0;
  std::string app;
  std::string title;
  std::string kind;
  std::optional<std::string> label;
  std::int64_t started_at = 0;
  bool reviewed = false;
  std::optional<std::string> app_id;
  std::optional<std::string> bundle_id;
  std::optional<std::string> url;
  std::optional<std::string> domain;
  std::optional<std::string> entry_id;

  OpenSegment clone() const { return *this; }
  Segment to_segment() const;
  bool is_activity() const { return kind == kKindActivity; }
  // An automatic idle break, as opposed to a break session the user started.
  bool is_idle_break() const { return kind == kKindBreak && label && *label == "Idle"; }

  bool operator==(const OpenSegment&) const = default;
};

// The columns every segment reader selects, in the order `read_segment_row`
// expects them.
inline constexpr const char* kSegmentColumns =
    "id, app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url, domain, entry_id";

// Reads the current row of a statement that selected `kSegmentColumns`. A
// leading column of the wrong storage class is an error; the five trailing
// optional texts (app_id .. entry_id) read a non-text value as absent.
db::Result<Segment> read_segment_row(const db::Statement& st);
// The same into a segment the caller already holds (an element of a list
// being filled, so that no finished segment is moved again).
db::Result<void> read_segment_row(const db::Statement& st, Segment& into);

}  // namespace activity
