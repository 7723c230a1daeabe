#include "breaks/stopwatch_reminders.h"

#include <algorithm>

#include "breaks/break_runtime.h"
#include "util/json_reader.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace breaks {

namespace {

std::uint64_t running_for(std::uint64_t now, std::int64_t started_at) {
  const std::int64_t n = static_cast<std::int64_t>(now);
  return n > started_at ? static_cast<std::uint64_t>(n - started_at) : 0;
}

}  // namespace

void StopwatchReminders::tick(std::uint64_t now, std::uint32_t after_minutes, bool enabled,
                              const activity::TimerList& timers, std::optional<HoldBack> hold_back,
                              bool held) {
  std::map<RunKey, std::string> running;  // run -> label
  for (const auto& t : timers) {
    if (t.started_at) running.emplace(RunKey{t.id, *t.started_at}, t.label);
  }
  const auto gone = [&](const RunKey& key) { return !running.contains(key); };
  const auto key_of = [](const StopwatchReminder& r) { return RunKey{r.id, r.started_at}; };

  // A paused, reset, restarted or deleted stopwatch drops out everywhere.
  std::erase_if(fired, gone);
  std::erase_if(waiting, [&](const auto& w) { return gone(w.first); });
  std::erase_if(queue, [&](const StopwatchReminder& r) { return gone(key_of(r)); });
  if (current && gone(key_of(*current))) current.reset();

  if (!enabled) {
    queue.clear();
    current.reset();
    waiting.clear();
    shown.reset();
    return;
  }

  const std::uint64_t limit = std::uint64_t{after_minutes} * 60'000;
  const std::uint64_t scan_age = last_scan && *last_scan < now ? now - *last_scan : 0;
  if (!last_scan || scan_age >= kStopwatchRescanMs) {
    last_scan = now;
    queue.clear();
    for (const auto& t : timers) {
      if (!t.started_at || running_for(now, *t.started_at) < limit) continue;
      if (fired.contains({t.id, *t.started_at})) continue;
      queue.push_back(StopwatchReminder{.id = t.id, .label = t.label, .started_at = *t.started_at});
    }
  }
  std::erase_if(queue, [&](const StopwatchReminder& r) { return running_for(now, r.started_at) < limit; });
  for (auto& r : queue) r.label = running.at(key_of(r));
  if (current) current->label = running.at(key_of(*current));

  if (hold_back == HoldBack::Presenting) {
    std::erase_if(queue, [&](const StopwatchReminder& r) {
      const auto [it, added] = waiting.try_emplace(key_of(r), now);
      if (running_for(now, static_cast<std::int64_t>(it->second)) < kStopwatchPresentingMaxMs) return false;
      fired.insert(key_of(r));
      return true;
    });
  } else {
    waiting.clear();
  }

  if (hold_back || held) {
    shown.reset();
    return;
  }
  if (!current) {
    if (queue.empty()) {
      shown.reset();
      return;
    }
    current = queue.front();
    queue.erase(queue.begin());
    fired.insert(key_of(*current));
  }
  shown = current;
}

bool StopwatchReminders::dismiss(std::string_view id, std::int64_t started_at) {
  if (!current || current->id != id || current->started_at != started_at) return false;
  current.reset();
  shown.reset();
  return true;
}

std::string fired_to_text(const RunSet& runs) {
  json::Value a = json::Value::array();
  for (const auto& [id, start] : runs) a.push_back(json::Value::array({id, start}));
  return json::dump(a);
}

RunSet fired_from_text(std::string_view text) {
  RunSet runs;
  auto value = json::parse(text);
  if (!value || !value->is_array()) return {};
  for (const auto& item : *value) {
    if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_number_integer())
      return {};
    runs.emplace(item[0].get<std::string>(), item[1].get<std::int64_t>());
  }
  return runs;
}

}  // namespace breaks
