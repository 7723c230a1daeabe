// The text output of a successful reply that carries data: the form chosen by
// the command (short confirmations, tables, the status screen, the report).
// Works on its own copy of the data (moved in where the caller is done with it), removes titles and addresses
// unless `full`, and never fails. Main thread; `now_ms` is the wall clock.
#pragma once

#include <cstdint>
#include <string>

#include "args.h"
#include "util/json_reader.h"

namespace render {

void render(std::string& out, const kelo::Command* command, json::Value data, bool full, std::int64_t now_ms);

// The report table ordered by total, or "No time in this range.".
void report(std::string& out, kelo::ReportGroup by, kelo::ReportPeriod per, const json::Value& result);

}  // namespace render
