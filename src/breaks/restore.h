// Start-up of the break machinery: closes break rows a crash left open,
// counts today's work since the last break from the segments, reads the
// reminder pause and the settled stopwatch runs, and registers breaks::Shared
// on the App. Once, on the main thread, before the capture thread starts.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "app/app.h"
#include "platform/desktop.h"
#include "util/sqlite.h"

namespace breaks {

std::expected<void, std::string> restore_runtime(lib::App& app, std::unique_ptr<platform::Chime> chime);

// Worked time since the last break-length pause or break of the local day of
// `now`, from the segments on `conn`.
db::Result<std::uint64_t> worked_today(db::Connection& conn, std::int64_t now, std::uint64_t break_ms);

}  // namespace breaks
