// The schema of activity.db: its current version and the tables that stand
// outside the versioned schema. The versioned tables are created and changed
// only by the migrations (migrations.h). Any thread, on a connection it owns.
#pragma once

#include "util/sqlite.h"

namespace activity {

// "PRAGMA user_version" once every migration has run.
inline constexpr int kSchemaVersion = 10;

// Creates `timers` and `settings` when they are missing. The stopwatch
// connection runs it at every opening: stopwatches live outside the versioned
// schema, and `settings` holds their id counter.
db::Result<void> create_stopwatch_tables(db::Connection& conn);

}  // namespace activity
