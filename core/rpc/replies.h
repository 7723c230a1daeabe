// The reply records of the local command protocol as JSON values with sorted
// keys: timers, segments, the day's activity figures, entries, entry details,
// projects with statistics and rules, clients, categories, report cells and
// the names map. Built from
// the same record forms the web interface's commands answer with. Pure
// functions; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "activity/entry_detail.h"
#include "activity/reports.h"
#include "activity/segment.h"
#include "activity/summaries.h"
#include "activity/time_entry.h"
#include "activity/timers.h"
#include "projects/catalog.h"
#include "projects/project_store.h"
#include "projects/rules.h"
#include "services/catalog.h"
#include "services/error.h"
#include "util/json_reader.h"

namespace rpc {

using Json = json::SortedValue;

Json timers_to_json(const activity::TimerList& timers);
Json segment_to_json(const activity::Segment& segment);
// An entry with "ai" and "dominantApp" only when a listing filled them.
Json entry_to_json(const activity::TimeEntry& entry);
Json entries_to_json(std::span<const activity::TimeEntry> entries);
// Failed with the reader's text should the detail's JSON not read back.
services::Result<Json> entry_detail_to_json(const activity::EntryDetail& detail);

Json project_to_json(const projects::Project& project);
Json projects_to_json(std::span<const projects::Project> projects);
Json project_stats_to_json(const projects::ProjectStats& stats);
Json project_rules_to_json(std::span<const projects::ProjectRule> rules);
Json client_to_json(const projects::Client& client);
Json clients_to_json(std::span<const projects::Client> clients);
Json category_to_json(const projects::Category& category);
Json categories_to_json(std::span<const projects::Category> categories);

// The day's activity figures without the segment list.
Json tick_to_json(const activity::ActivityTick& tick);
// Id to name.
Json names_to_json(const services::Names& names);

Json report_cells_to_json(std::span<const activity::ReportRow> rows);
Json numbers_to_json(std::span<const std::uint64_t> numbers);
Json texts_to_json(std::span<const std::string> texts);

}  // namespace rpc
