// Stopwatch reminders: a stopwatch left running longer than the configured
// time is shown once per run (a run is the stopwatch id with its start time).
// The state lives inside BreakRuntime and is advanced under its lock after
// every break evaluation; the set of settled runs is stored in the key-value
// settings table so a restart does not remind again. Pure logic; the caller
// reads the stopwatches and saves the set.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "activity/timers.h"

namespace breaks {

enum class HoldBack;

inline constexpr const char* kStopwatchFiredKey = "stopwatch_reminder_fired";
inline constexpr std::uint64_t kStopwatchRescanMs = 60'000;
inline constexpr std::uint64_t kStopwatchPresentingMaxMs = 1'800'000;

using RunKey = std::pair<std::string, std::int64_t>;  // stopwatch id, start of the run
using RunSet = std::set<RunKey>;

struct StopwatchReminder {
  std::string id;
  std::string label;
  std::int64_t started_at = 0;
  bool operator==(const StopwatchReminder&) const = default;
};

struct StopwatchReminders {
  std::optional<std::uint64_t> last_scan;
  std::vector<StopwatchReminder> queue;
  std::optional<StopwatchReminder> current;
  std::optional<StopwatchReminder> shown;
  RunSet fired;
  std::map<RunKey, std::uint64_t> waiting;

  // One step over the current stopwatch list. `held`: the break state is
  // paused or in a phase other than idle.
  void tick(std::uint64_t now, std::uint32_t after_minutes, bool enabled, const activity::TimerList& timers,
            std::optional<HoldBack> hold_back, bool held);
  // "Keep going": the shown run is settled; answers whether it matched.
  bool dismiss(std::string_view id, std::int64_t started_at);
};

// The stored form: [["t3",1700000000000],...] without blanks; "[]" when empty.
std::string fired_to_text(const RunSet& runs);
// An unreadable text gives an empty set.
RunSet fired_from_text(std::string_view text);

}  // namespace breaks
