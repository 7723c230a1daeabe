// Project discovery: names of projects the user works on but has not created,
// mined from code-host addresses, project folders in window titles and the
// titles of code editors. Read-only; runs on a connection the caller holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "activity/segment.h"
#include "util/sqlite.h"

namespace projects {

struct ProjectCandidate {
  std::string key;                    // the name in full lower case; what a dismissal stores
  std::string name;                   // the written form with the most time
  std::vector<std::string> evidence;  // up to 3 labels, most time first
  std::uint64_t ms = 0;
};

// Candidates with at least 30 minutes of closed activity since `since`, not
// already a project or a project rule's name and not dismissed: at most five,
// most time first, equal time by key.
db::Result<std::vector<ProjectCandidate>> discover_candidates(db::Connection& conn, std::int64_t since);

// Segments started at or after `since` whose kind is not "break", oldest
// first (equal starts by row id).
db::Result<std::vector<activity::Segment>> segments_since(db::Connection& conn, std::int64_t since);

// Only the letters and digits of `text` (any script), in full lower case:
// "My-Project 2" and "my_project2" both give "myproject2".
std::string normalize_name_key(std::string_view text);

// One (name, evidence label) found in a segment, in the order the sources are
// searched: address, title paths, editor title.
struct Mention {
  std::string name;
  std::string label;
};
std::vector<Mention> find_mentions(const activity::Segment& segment);

}  // namespace projects
