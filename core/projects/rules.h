// Matching rules: the test of one rule against one activity segment, storing
// and retiring rules, a project's hint text turned into rules, and the rules
// shown on a project's page. No state; the store functions run on a
// connection their caller holds locked and open no transaction.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/segment.h"
#include "projects/catalog.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace projects {

// One line of a project's hint text. A line too short to make a rule keeps
// no kind and no pattern, so that a preview can still show it.
struct HintRule {
  std::string hint;
  std::optional<std::string> match_kind;
  std::optional<std::string> pattern;
};

// One row of a project's rules page.
struct ProjectRule {
  std::string id;
  std::string match_kind;
  std::string pattern;
  std::string origin;
};

// True when the rule matches the segment. Never fails: an unknown kind, a
// regular expression that does not compile and a missing field all mean "no
// match". "title_regex" runs on RE2, so its time is linear in the title
// whatever the pattern. Reads HOME for "path_prefix". Any thread.
bool match_rule(const Rule& rule, const activity::Segment& segment);

// Inserts an enabled or disabled rule with priority 0; answers its new id.
util::Result<std::string, std::string> insert_rule(db::Connection& conn, std::string_view match_kind,
                                                   std::string_view pattern,
                                                   const std::optional<std::string>& category_id,
                                                   const std::optional<std::string>& project_id, bool enabled,
                                                   std::string_view origin, std::int64_t now);

// The hint text's lines in text order, split at ",", ";" and line feeds,
// trimmed, without empty lines and without later repeats that differ only in
// letter case.
std::vector<HintRule> derive_hint_rules(std::string_view hints);

// Retires the project's "hint" rules and inserts the ones its hint text
// makes now. Stops at the first failing statement; the caller's savepoint
// decides what survives.
util::Result<void, std::string> replace_hint_rules(db::Connection& conn, std::string_view project_id,
                                                   const std::optional<std::string>& hints, std::int64_t now);

// The project's enabled rules (oldest first, then by id), followed by the
// apps and sites whose default project it is (by app id) as pseudo-rules with
// the id "app:{app id}" and origin "app".
util::Result<std::vector<ProjectRule>, std::string> list_project_rules(db::Connection& conn,
                                                                       std::string_view project_id);

}  // namespace projects
