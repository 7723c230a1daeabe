// Start-up of the break machinery: closes break rows a crash left open,
// counts today's work since the last break from the segments, reads the
// reminder pause and the settled stopwatch runs, and registers breaks::Shared
// on the App. Once, on the main thread, before the capture thread starts.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "platform/desktop.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace breaks {

util::Result<void, std::string> restore_runtime(lib::App& app, std::unique_ptr<platform::Chime> chime);

// Worked time since the last break-length pause or break of the local day of
// `now`, from the segments on `conn`.
db::Result<std::uint64_t> worked_today(db::Connection& conn, std::int64_t now, std::uint64_t break_ms);

// worked_today's read (?1 the day's start, ?2 now): the segments that end
// after the day's start (the open one while now is past it), found on the
// end-time index. Ordering on the start-time index instead would visit every
// segment of the history at each start of the program.
inline constexpr std::string_view kWorkedTodaySql = R"sql(
    SELECT kind, label, started_at, COALESCE(ended_at, ?2)
    FROM segments
    WHERE ended_at > ?1 OR (ended_at IS NULL AND ?2 > ?1)
    ORDER BY +started_at ASC, id ASC
  )sql";

}  // namespace breaks
