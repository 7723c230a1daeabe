/*
 * Turns each break command into a change on the shared break runtime and answers with the state
 * that results. Most commands pass through break_action() into with_runtime(), which copies the
 * settings, locks the runtime, makes the change, carries out the actions it returned and builds
 * the reply before unlocking. Pausing reminders writes its setting to the store first, and
 * list_breaks() only reads the database. The panel and chime commands bypass the runtime and do
 * nothing when their part is absent.
 */
#include "breaks/break_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "activity/clock.h"
#include "breaks/break_actions.h"
#include "breaks/shared.h"
#include "util/try.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace breaks {

namespace {

// A clock before 1970 gives a negative number, which would turn into a huge time when cast to the
// unsigned Millis, so it is raised to 0.
Millis wall_now() { return static_cast<Millis>(std::max<std::int64_t>(activity::now_ms(), 0)); }

}  // namespace

// Only reads: no actions run and no counters move. A single `now` feeds both the local clock and
// the state, so the minute of the day and the timestamps agree.
StateReply build_break_state(lib::App& app) {
  if (!app.breaks) return std::unexpected(std::string(kBreakStateUnavailable));
  const Millis now = wall_now();
  const settings::Settings settings = app.state().settings();
  auto rt = app.breaks->runtime.lock(kLockPoisoned);
  if (!rt) return std::unexpected(rt.error());
  return (*rt)->state(now, settings.breaks, local_clock(now));
}

}  // namespace breaks

namespace commands {

namespace {

using breaks::Millis;
using breaks::StateReply;

// Runs `change` on the runtime under its lock, carries its actions out, runs
// the stopwatch reminder step, then updates the panel with the new state.
StateReply with_runtime(
    lib::App& app, Millis now,
    const std::function<breaks::Actions(breaks::BreakRuntime&, const settings::Settings&)>& change) {
  const settings::Settings settings = app.state().settings();
  if (!app.breaks) return std::unexpected(std::string(breaks::kBreakStateUnavailable));
  breaks::Shared& shared = *app.breaks;
  const breaks::LocalClock clock = breaks::local_clock(now);
  breaks::BreakState state;
  {
    auto rt = shared.runtime.lock(kLockPoisoned);
    if (!rt) return std::unexpected(std::string(breaks::kBreakStateUnavailable));
    // The change and its actions share one lock, so no other holder of the lock can see a runtime
    // that has changed while its actions are still to be carried out.
    const breaks::Actions actions = change(**rt, settings);
    breaks::apply_actions(app, shared, **rt, actions, now);
    TRY(breaks::stopwatch_step(app, **rt, now, clock));
    // Built after the actions, because apply_actions() also receives the runtime. The reply to a
    // start can therefore already name the stopwatches that were paused.
    state = (*rt)->state(now, app.state().settings().breaks, clock);
  }
  breaks::update_reminder_panel(app, shared, state);
  return state;
}

Millis wall_now() { return static_cast<Millis>(std::max<std::int64_t>(activity::now_ms(), 0)); }

}  // namespace

// The same `now` stamps the change and the reply, so a break that has just started is judged at
// its own start time.
StateReply break_action(lib::App& app, breaks::UserAction action) {
  const Millis now = wall_now();
  return with_runtime(app, now, [&](breaks::BreakRuntime& rt, const settings::Settings& s) {
    return rt.apply_user_action(action, now, s.breaks);
  });
}

// Accepts the reminder if there is one, even a snoozed one; otherwise it begins a manual break of
// the configured length.
StateReply start_break(lib::App& app) { return break_action(app, {.kind = breaks::UserAction::Kind::Start}); }

StateReply snooze_break(lib::App& app, std::uint16_t minutes) {
  if (minutes != 5 && minutes != 10 && minutes != 15) {
    return std::unexpected(fmt::format("cannot snooze for {} minutes", minutes));
  }
  return break_action(app, {.kind = breaks::UserAction::Kind::Snooze, .minutes = minutes});
}

StateReply skip_break(lib::App& app) { return break_action(app, {.kind = breaks::UserAction::Kind::Skip}); }
StateReply end_break(lib::App& app) { return break_action(app, {.kind = breaks::UserAction::Kind::End}); }
// Adds a fixed five minutes. Without a running break the runtime ignores it and the reply is the
// unchanged state.
StateReply extend_break(lib::App& app) {
  return break_action(app, {.kind = breaks::UserAction::Kind::Extend, .minutes = 5});
}
StateReply expand_break_reminder(lib::App& app) {
  return break_action(app, {.kind = breaks::UserAction::Kind::Expand});
}

// The setting is written first, so a failed write returns with the runtime unchanged. The inner
// scope frees the store before the runtime is locked. Without `until`, "0" is stored and the pause
// is lifted.
StateReply pause_break_reminders(lib::App& app, std::optional<std::uint64_t> until) {
  const Millis now = wall_now();
  {
    auto store = app.state().store.lock(kLockPoisoned);
    if (!store) return std::unexpected(store.error());
    TRY((*store)->write_setting("breaks_paused_until", until ? std::to_string(*until) : "0"));
  }
  return with_runtime(app, now, [&](breaks::BreakRuntime& rt, const settings::Settings&) {
    rt.pause_reminders(until);
    // There is nothing to carry out, but with_runtime() still runs the stopwatch step and
    // refreshes the panel.
    return breaks::Actions{};
  });
}

StateReply dismiss_stopwatch_reminder(lib::App& app, std::string_view id, std::int64_t started_at) {
  return with_runtime(app, wall_now(), [&](breaks::BreakRuntime& rt, const settings::Settings&) {
    rt.stopwatch.dismiss(id, started_at);
    return breaks::Actions{};
  });
}

util::Result<json::Value, std::string> list_breaks(lib::App& app, std::uint64_t since_ms,
                                                   std::uint64_t until_ms) {
  auto reader = app.state().lock_reader();
  if (!reader) return std::unexpected(reader.error());
  // COALESCE places a row by its first known time. A skipped break has no start, so its due time
  // counts: due at 1000, it is in [1000, 2000) but not in [0, 1000). Adjacent ranges therefore
  // never list a row twice.
  constexpr auto sql = R"sql(
    SELECT id, source, schedule_id, due_at, planned_ms, status, snoozes,
           started_at, ended_at, segment_id
    FROM breaks
    WHERE COALESCE(started_at, due_at, created_at) >= ?1
      AND COALESCE(started_at, due_at, created_at) < ?2
    ORDER BY COALESCE(started_at, due_at, created_at) ASC, id ASC
  )sql";
  // SQLite integers are signed. Cast directly, the largest unsigned `until` would become -1 and
  // match nothing; clamped, it means "no upper limit".
  const auto clamp = [](std::uint64_t v) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX));
  };
  auto st = TRY((*reader)->query(sql, clamp(since_ms), clamp(until_ms)));
  // Keeps an absent time as null, so the reader can tell it from a time of 0. It reads whichever
  // row `st` currently stands on.
  const auto optional_int = [&](int i) {
    return st.is_null(i) ? json::Value(nullptr) : json::Value(st.get<std::int64_t>(i));
  };
  json::Value rows = json::Value::array();
  while (TRY(st.step())) {
    json::Value o = json::Value::object();
    o["id"] = st.get<std::string>(0);
    o["source"] = st.get<std::string>(1);
    o["scheduleId"] = st.is_null(2) ? json::Value(nullptr) : json::Value(st.get<std::string>(2));
    o["dueAt"] = optional_int(3);
    o["plannedMs"] = st.get<std::int64_t>(4);
    o["status"] = st.get<std::string>(5);
    o["snoozes"] = st.get<std::int64_t>(6);
    o["startedAt"] = optional_int(7);
    o["endedAt"] = optional_int(8);
    o["segmentId"] = optional_int(9);
    rows.push_back(std::move(o));
  }
  return rows;
}

// Stores the size even while the panel is not wanted, and places the panel only when it is.
void resize_reminder_panel(lib::App& app, double width, double height) {
  if (!app.breaks || !app.breaks->panel || !app.breaks->panel->exists()) return;
  breaks::Shared& shared = *app.breaks;
  const double w = std::clamp(width, 1.0, 1200.0);
  const double h = std::clamp(height, 1.0, 2000.0);
  bool show = false;
  bool wanted = false;
  {
    auto surface = shared.surface.lock(kLockPoisoned);
    if (!surface) return;
    (*surface)->size = std::pair{w, h};
    // Reads and clears the flag in one go under the lock, so a pending show is used for one
    // placement and later size reports do not ask for it again.
    show = std::exchange((*surface)->show_pending, false);
    wanted = (*surface)->wanted;
  }
  // Called after the surface lock is released, using the copies made under it.
  if (wanted) shared.panel->place(w, h, show);
}

// Plays without looking at the chime setting, so the sound can be tried while it is off.
void preview_break_chime(lib::App& app) {
  if (app.breaks && app.breaks->chime) app.breaks->chime->play();
}

}  // namespace commands
