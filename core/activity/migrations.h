// Brings activity.db from any older schema version (0 for a new file) to
// kSchemaVersion, one transaction per version step, so an interrupted upgrade
// resumes at the first step that did not commit. A file of a newer version is
// left unchanged. Runs on the store connection before any other connection of
// the program touches the file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "activity/schema.h"
#include "util/sqlite.h"

namespace activity {

// Migrates to kSchemaVersion. Answers the error text of the first failing
// statement; the file then keeps the last version that committed.
db::Result<void> migrate(db::Connection& conn);

// For tests: stop at an older version to build fixtures, or run extra work
// inside a step's transaction (just before its version is set) to make it fail.
struct MigrationOptions {
  int target_version = kSchemaVersion;
  std::function<db::Result<void>(db::Connection&, int step)> inside_step;
};
db::Result<void> migrate(db::Connection& conn, const MigrationOptions& options);

// Indexes that serve the program's queries beyond the versioned schema. The
// desktop program adds them when it opens the file; migrate() does not, so
// that kelo, which migrates nothing, never changes the schema.
db::Result<void> ensure_query_indexes(db::Connection& conn);

// "PRAGMA user_version" as the migrations read it.
db::Result<int> schema_version(db::Connection& conn);

struct DefaultCategory {
  const char* name;
  const char* color;
  const char* description;
  const char* ai_prompt;
  bool billable;
};
// The categories a new file starts with, in sort order (sort = index + 1).
const std::vector<DefaultCategory>& default_categories();

// Inserts the default categories; called inside the first step's transaction.
db::Result<void> seed_default_categories(db::Connection& conn);

}  // namespace activity
