// The projects store: lists, creates and changes projects in `projects`,
// keeps each project's hint rules in step with its hint text, and counts
// time per project. Deleting a project is the undoable history operation.
// Callers hold the store lock and pass the store's main connection (any
// connection they hold for the statistics); no state of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projects/catalog.h"
#include "util/sqlite.h"

namespace projects {

inline constexpr const char* kProjectInvoicedClientChange =
    "This project has invoiced time, so its client can't change. Delete its draft invoice first.";

struct ProjectStats {
  std::string project_id;
  std::uint32_t entries = 0;
  std::uint64_t total_ms = 0;
  std::uint64_t range_ms = 0;
  std::uint64_t month_ms = 0;
  std::uint64_t billable_ms = 0;
  std::uint64_t billable_month_ms = 0;
  std::optional<std::int64_t> last_activity;
  std::uint64_t unbilled_ms = 0;
  std::uint32_t unbilled_entries = 0;
};

// Projects not deleted, of every status, by name in byte order, then id.
db::Result<std::vector<Project>> list_projects(db::Connection& conn);
// By id, deleted or not.
db::Result<Project> get_project(db::Connection& conn, std::string_view id);

// The project row and its hint rules are written in one savepoint, so a
// failure leaves neither behind. Name and colour are stored as they come.
db::Result<Project> create_project(db::Connection& conn, const NewProject& project, std::int64_t now);

// Refuses a client change while any of the project's entries is on an
// invoice. The row and, when the hint text changed, its hint rules are
// written in one savepoint.
db::Result<Project> update_project(db::Connection& conn, std::string_view id, const UpdateProject& patch,
                                   std::int64_t now);

// One row per project id that a not deleted time entry carries, ordered by
// project id. `range_ms` counts entries started in [range_start, range_end),
// the month sums those started at or after `month_start`.
db::Result<std::vector<ProjectStats>> collect_project_stats(db::Connection& conn, std::int64_t range_start,
                                                            std::int64_t range_end, std::int64_t month_start);

}  // namespace projects
