// Text views of the status reply (the status screen) and of entry lists (the
// entries table), and the elapsed time of a timer. They read replies loosely
// and never fail. `now_ms` is the wall clock the caller read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/json_reader.h"

namespace render {

// accumulatedMs plus, while running, the time since startedAt (never negative).
std::uint64_t timer_elapsed_ms(const json::Value& timer, std::int64_t now_ms);

// "{label} {elapsed}" for each running timer, in order.
std::vector<std::string> running_timers(const json::Value& timers, std::int64_t now_ms);

void status(std::string& out, const json::Value& reply, std::int64_t now_ms);

// The entries table, or "No entries in this range.".
void entries_table(std::string& out, const json::Value& reply);

}  // namespace render
