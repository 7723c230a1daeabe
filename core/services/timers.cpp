/*
 * Runs each stopwatch operation through on_timers, which locks the timers, calls the given body
 * and turns a store error into Failed. Label trimming and the optional blank check happen here;
 * other rules are left to the stopwatch functions.
 */
#include "services/timers.h"

#include "services/access.h"
#include "util/unicode.h"

namespace services {

namespace {

// The guard outlives the body, so the change and the list it returns belong to one locked step. A
// body must not call another operation of this file, which would ask for the same lock again.
template <class F>
Result<activity::TimerList> on_timers(AppState& state, F body) {
  auto timers = TRY(lock(state.timers));
  return or_failed(body(*timers));
}

}  // namespace

Result<activity::TimerList> list_timers(AppState& state) {
  return on_timers(state, [](activity::TimerStore& t) { return activity::list_timers(t); });
}

Result<activity::TimerList> create_timer(AppState& state, std::string_view label, BlankLabel blank) {
  // A view into the caller's label, with no copy made. It stays valid because on_timers runs the
  // body before returning.
  const std::string_view trimmed = util::trim(label);
  // Answered before the lock is taken. With LeftToStore the empty label goes on to the stopwatch
  // store.
  if (trimmed.empty() && blank == BlankLabel::Refused)
    return std::unexpected(Error::invalid_argument("a timer needs a label"));
  return on_timers(state, [&](activity::TimerStore& t) { return activity::create_timer(t, trimmed); });
}

Result<activity::TimerList> start_timer(AppState& state, std::string_view id) {
  return on_timers(state, [&](activity::TimerStore& t) { return activity::start_timer(t, id); });
}

Result<activity::TimerList> pause_timer(AppState& state, std::string_view id) {
  return on_timers(state, [&](activity::TimerStore& t) { return activity::pause_timer(t, id); });
}

Result<activity::TimerList> reset_timer(AppState& state, std::string_view id) {
  return on_timers(state, [&](activity::TimerStore& t) { return activity::reset_timer(t, id); });
}

Result<activity::TimerList> rename_timer(AppState& state, std::string_view id, std::string_view label) {
  return on_timers(state,
                   [&](activity::TimerStore& t) { return activity::rename_timer(t, id, util::trim(label)); });
}

Result<activity::TimerList> delete_timer(AppState& state, std::string_view id) {
  return on_timers(state, [&](activity::TimerStore& t) { return activity::remove_timer(t, id); });
}

}  // namespace services
