// BreakState: the one picture of the break machinery that leaves the program
// (break command replies, "break-state-changed", kelo's status). A plain value
// built under the runtime's lock and sent anywhere afterwards; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_reader.h"

namespace breaks {

enum class BreakSource { Interval, Scheduled, Manual, Idle };
std::string_view source_word(BreakSource source);

enum class BreakPhase { Idle, Due, Nudge, OnBreak, Over };
std::string_view phase_word(BreakPhase phase);

struct ReminderView {
  BreakSource source = BreakSource::Interval;
  std::optional<std::string> schedule_id;
  std::string label;
  std::uint64_t planned_ms = 0;
  std::uint64_t due_at = 0;
  std::uint64_t worked_ms = 0;
  std::uint32_t snoozes = 0;
  std::uint16_t snooze_minutes = 0;
  std::optional<std::string> message;
  bool can_snooze = false;
  bool operator==(const ReminderView&) const = default;
};

struct CurrentView {
  std::optional<std::string> id;
  BreakSource source = BreakSource::Manual;
  std::string label;
  std::uint64_t planned_ms = 0;
  std::uint64_t started_at = 0;
  std::optional<std::uint64_t> ended_at;
  std::vector<std::string> paused_timers;
  std::vector<std::string> resumed_timers;
  std::optional<std::string> note;
  bool operator==(const CurrentView&) const = default;
};

struct NextView {
  std::uint64_t at = 0;
  BreakSource source = BreakSource::Interval;
  std::string label;
  bool operator==(const NextView&) const = default;
};

struct StopwatchView {
  std::string id;
  std::string label;
  std::uint64_t started_at = 0;
  bool operator==(const StopwatchView&) const = default;
};

struct BreakState {
  BreakPhase phase = BreakPhase::Idle;
  std::optional<ReminderView> reminder;
  std::optional<CurrentView> current;
  std::optional<NextView> next;
  std::optional<std::uint64_t> paused_until;
  std::optional<std::uint64_t> snoozed_until;
  std::optional<StopwatchView> stopwatch;
  bool operator==(const BreakState&) const = default;
};

// Members in the order phase, reminder, current, next, pausedUntil,
// snoozedUntil, stopwatch; nested members in their documented order.
json::Value break_state_json(const BreakState& state);
std::string serialize_break_state(const BreakState& state);

}  // namespace breaks
