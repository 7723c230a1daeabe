#include "pulse/stopwatches.h"

#include "app/notifiers.h"
#include "capture/sessions.h"
#include "services/timers.h"

namespace lib {

// One stopwatch operation, the socket's own (it takes and releases the
// stopwatch lock); the event only after a success.
TimersResult change_and_notify(App& app, services::Result<activity::TimerList> changed) {
  if (!changed) return std::unexpected(std::move(changed.error().message));
  notify_timers_changed(app, *changed);
  return std::move(*changed);
}

TimersResult start_timer_and_notify(App& app, std::string_view id) {
  return change_and_notify(app, services::start_timer(app.state(), id));
}

TimersResult pause_timer_and_notify(App& app, std::string_view id) {
  return change_and_notify(app, services::pause_timer(app.state(), id));
}

}  // namespace lib

namespace commands {

lib::TimersResult reset_timer(lib::App& app, std::string_view id) {
  return lib::change_and_notify(app, services::reset_timer(app.state(), id));
}

lib::TimersResult rename_timer(lib::App& app, std::string_view id, std::string_view label) {
  return lib::change_and_notify(app, services::rename_timer(app.state(), id, label));
}

lib::TimersResult delete_timer(lib::App& app, std::string_view id) {
  return lib::change_and_notify(app, services::delete_timer(app.state(), id));
}

util::Result<void, std::string> stop_session(lib::App& app) { return lib::end_session(app); }

}  // namespace commands
