// The one-year benchmark database: a realistic year of one person's work
// (about 550,000 activity segments over about 250 working days, 50,000 time
// entries, a few hundred applications and sites, 20 projects, invoices and
// suggestions) written through the real schema. Deterministic: a fixed seed
// and fixed UTC dates, so every benchmark measures against the same data.
// Generated once and cached on disk; benchmarks only, any thread.
#pragma once

#include <cstdint>
#include <string>

#include "util/sqlite.h"

namespace bench {

struct OneYearDb {
  std::string path;           // the cached file: treat it as read-only, copy it to write
  std::int64_t start_ms = 0;  // 00:00 UTC of the first recorded day (a Monday)
  std::int64_t now_ms = 0;    // the end of the recorded data: use it as "now"
};

// The cached database, generated when missing. The cache lies in
// $HOURLARK_BENCH_DATA when set, else in bench-data/ of the build directory.
// Aborts the process with a message when it cannot be written.
const OneYearDb& one_year_db();

// A copy of the cached database as activity.db in `dir`, for benchmarks that
// write or that open it through the store (which tidies and rolls up). Answers
// the copy's path.
std::string copy_one_year_db(const std::string& dir);

// What one generation wrote.
struct OneYearCounts {
  std::int64_t segments = 0, entries = 0, apps = 0, projects = 0, suggestions = 0, invoice_lines = 0,
               working_days = 0;
};

// Writes the year into a new file at `path` (which must not exist).
db::Result<OneYearCounts> generate_one_year_db(const std::string& path);

}  // namespace bench
