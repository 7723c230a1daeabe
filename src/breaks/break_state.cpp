/*
 * Turns a BreakState into the JSON sent to its readers. break_state_json builds the outer object
 * and hands each optional part to its own writer, and serialize_break_state dumps the result as
 * text. Absent values are written as null instead of being left out, so the set of keys stays the
 * same in every phase.
 */
#include "breaks/break_state.h"
#include "util/json_reader.h"

namespace breaks {

namespace {

using json::or_null;

// An empty list becomes an empty array, not null, so readers can loop over it without a check.
json::Value texts(const std::vector<std::string>& list) {
  json::Value a = json::Value::array();
  for (const auto& t : list) a.push_back(t);
  return a;
}

json::Value reminder_json(const ReminderView& r) {
  json::Value o = json::Value::object();
  o["source"] = source_word(r.source);
  o["scheduleId"] = or_null(r.schedule_id);
  o["label"] = r.label;
  o["plannedMs"] = r.planned_ms;
  o["dueAt"] = r.due_at;
  o["workedMs"] = r.worked_ms;
  o["snoozes"] = r.snoozes;
  o["snoozeMinutes"] = r.snooze_minutes;
  o["message"] = or_null(r.message);
  o["canSnooze"] = r.can_snooze;
  return o;
}

// A null id marks a break that has already ended and is only still on show.
json::Value current_json(const CurrentView& c) {
  json::Value o = json::Value::object();
  o["id"] = or_null(c.id);
  o["source"] = source_word(c.source);
  o["label"] = c.label;
  o["plannedMs"] = c.planned_ms;
  o["startedAt"] = c.started_at;
  o["endedAt"] = or_null(c.ended_at);
  o["pausedTimers"] = texts(c.paused_timers);
  o["resumedTimers"] = texts(c.resumed_timers);
  o["note"] = or_null(c.note);
  return o;
}

json::Value next_json(const NextView& n) {
  json::Value o = json::Value::object();
  o["at"] = n.at;
  o["source"] = source_word(n.source);
  o["label"] = n.label;
  return o;
}

json::Value stopwatch_json(const StopwatchView& s) {
  json::Value o = json::Value::object();
  o["id"] = s.id;
  o["label"] = s.label;
  o["startedAt"] = s.started_at;
  return o;
}

// The writer runs only when there is a value, so the writers can take plain references and need no
// empty case.
template <class T, class F>
json::Value object_or_null(const std::optional<T>& v, F write) {
  return v ? write(*v) : json::Value(nullptr);
}

}  // namespace

// The words are part of the JSON format; renaming one breaks its readers. The switch has no
// default, so compilers can warn about an enumerator without a word, and the return after it
// serves only values outside the enum.
std::string_view source_word(BreakSource source) {
  switch (source) {
    case BreakSource::Interval:
      return "interval";
    case BreakSource::Scheduled:
      return "scheduled";
    case BreakSource::Manual:
      return "manual";
    case BreakSource::Idle:
      return "idle";
  }
  return "manual";
}

std::string_view phase_word(BreakPhase phase) {
  switch (phase) {
    case BreakPhase::Idle:
      return "idle";
    case BreakPhase::Due:
      return "due";
    case BreakPhase::Nudge:
      return "nudge";
    case BreakPhase::OnBreak:
      return "onBreak";
    case BreakPhase::Over:
      return "over";
  }
  return "idle";
}

json::Value break_state_json(const BreakState& state) {
  json::Value o = json::Value::object();
  o["phase"] = phase_word(state.phase);
  o["reminder"] = object_or_null(state.reminder, reminder_json);
  o["current"] = object_or_null(state.current, current_json);
  o["next"] = object_or_null(state.next, next_json);
  o["pausedUntil"] = or_null(state.paused_until);
  o["snoozedUntil"] = or_null(state.snoozed_until);
  o["stopwatch"] = object_or_null(state.stopwatch, stopwatch_json);
  return o;
}

std::string serialize_break_state(const BreakState& state) { return json::dump(break_state_json(state)); }

}  // namespace breaks
