// Entry detail: one time entry in depth for the review screens and the
// command line's entry view: its segments, where its time went by application
// and by window title, its history, and the state of its classification.
// Reads only, on the store's connection under the store lock the caller holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/entry_event.h"
#include "activity/segment.h"
#include "activity/time_entry.h"
#include "ai/classify_jobs.h"
#include "ai/rule_suggestion.h"
#include "ai/suggestions.h"
#include "util/sqlite.h"

namespace activity {

struct AppShare {
  std::string app;
  std::uint64_t duration_ms = 0;
  double percentage = 0;  // of the entry's counted time, 0 to 100
  bool operator==(const AppShare&) const = default;
};

struct TitleShare {
  std::string title;
  std::string app;
  std::int64_t started_at = 0;  // the first segment that showed this title in this app
  std::uint64_t duration_ms = 0;
  bool operator==(const TitleShare&) const = default;
};

struct EntryDetail {
  TimeEntry entry;
  // The entry's own segments (breaks and the open one included) and the
  // closed, unassigned, non-break segments lying wholly inside its span.
  std::vector<Segment> segments;
  std::vector<AppShare> apps;      // largest first
  std::vector<TitleShare> titles;  // largest first
  std::vector<EntryEvent> events;  // oldest first
  std::vector<ai::store::Suggestion> suggestions;
  std::optional<ai::store::RuleSuggestion> rule_suggestion;
  std::optional<ai::store::ClassifyJobState> job;
};

// The detail of entry `id`, deleted or not; "Query returned no rows" when
// there is no such entry. The first failing step fails the whole call.
db::Result<EntryDetail> load_entry_detail(db::Connection& conn, std::string_view id);

}  // namespace activity
