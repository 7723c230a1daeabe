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

}  // namespace commands
