#include "pulse/stopwatches.h"

#include "app/notifiers.h"
#include "capture/sessions.h"

namespace lib {

// One store call under the stopwatch lock; the event only after a success and
// after the lock is released.
template <class F>
TimersResult change_and_notify(App& app, F change) {
  TimersResult result;
  {
    auto timers = app.state().timers.lock(kLockPoisoned);
    if (!timers) return std::unexpected(timers.error());
    result = change(**timers);
  }
  if (result) notify_timers_changed(app, *result);
  return result;
}

TimersResult start_timer_and_notify(App& app, std::string_view id) {
  return change_and_notify(app, [&](activity::TimerStore& t) { return activity::start_timer(t, id); });
}

TimersResult pause_timer_and_notify(App& app, std::string_view id) {
  return change_and_notify(app, [&](activity::TimerStore& t) { return activity::pause_timer(t, id); });
}

}  // namespace lib

namespace commands {

lib::TimersResult reset_timer(lib::App& app, std::string_view id) {
  return lib::change_and_notify(app, [&](activity::TimerStore& t) { return activity::reset_timer(t, id); });
}

lib::TimersResult rename_timer(lib::App& app, std::string_view id, std::string_view label) {
  return lib::change_and_notify(
      app, [&](activity::TimerStore& t) { return activity::rename_timer(t, id, label); });
}

lib::TimersResult delete_timer(lib::App& app, std::string_view id) {
  return lib::change_and_notify(app, [&](activity::TimerStore& t) { return activity::delete_timer(t, id); });
}

std::expected<void, std::string> stop_session(lib::App& app) { return lib::end_session(app); }

json::Value timers_json(const activity::TimerList& timers) {
  json::Value list = json::Value::array();
  for (const auto& t : timers) {
    json::Value o = json::Value::object();
    o["id"] = t.id;
    o["label"] = t.label;
    o["accumulatedMs"] = t.accumulated_ms;
    o["startedAt"] = t.started_at ? json::Value(*t.started_at) : json::Value(nullptr);
    o["createdAt"] = t.created_at;
    list.push_back(std::move(o));
  }
  return list;
}

std::expected<json::Value, std::string> respond_timers(const lib::TimersResult& result) {
  if (!result) return std::unexpected(result.error());
  return timers_json(*result);
}

}  // namespace commands
