// What the projects screen asks beyond plain editing: the dry run of a
// project's hint text over recent activity, and the JSON replies of the
// statistics, rules, preview, discovery and CSV-import commands. The preview
// reads on a connection the caller holds; the writers are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "projects/csv_import.h"
#include "projects/discovery.h"
#include "projects/project_store.h"
#include "projects/rules.h"
#include "util/sqlite.h"

namespace projects {

struct HintMatch {
  std::string hint;
  std::optional<std::string> match_kind;
  std::optional<std::string> pattern;
  std::uint64_t matched_ms = 0;
};

struct HintPreview {
  std::vector<HintMatch> hints;
  std::uint64_t total_ms = 0;  // each matched segment once, however many lines matched it
};

// How much closed, non-break activity since `since` each hint line's rule
// would match. Reads nothing when no line makes a rule; stores nothing.
db::Result<HintPreview> preview_project_hints(db::Connection& conn, std::string_view hints,
                                              std::int64_t since);

// The commands take instants as unsigned 64-bit numbers; the database holds
// signed ones, so anything beyond the signed range means "the far future".
std::int64_t instant_from_unsigned(std::uint64_t ms);

}  // namespace projects

namespace commands {

nlohmann::ordered_json serialize_project_stats(const std::vector<projects::ProjectStats>& stats);
nlohmann::ordered_json serialize_project_rules(const std::vector<projects::ProjectRule>& rules);
nlohmann::ordered_json serialize_hint_preview(const projects::HintPreview& preview);
nlohmann::ordered_json serialize_candidates(const std::vector<projects::ProjectCandidate>& candidates);
nlohmann::ordered_json serialize_csv_import(const projects::CsvImportReport& report);

}  // namespace commands
