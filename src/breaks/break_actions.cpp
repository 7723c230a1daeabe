/*
 * Carries out what the break runtime decides. On each tick run_break_step reads the capture
 * status, lets the runtime evaluate it, applies the resulting actions in order, advances the
 * stopwatch reminders and then refreshes the panel. The runtime's lock is held from the evaluation
 * until the new state is read, and the store and stopwatch locks are taken inside it for short
 * scopes. Failed break writes are printed and do not stop the tick. At exit a shorter path stores
 * just the end of a running break.
 */
#include "breaks/break_actions.h"

#include <fmt/format.h>

#include <cstdio>

#include "activity/clock.h"
#include "capture/sessions.h"
#include "pulse/stopwatches.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace breaks {

namespace {

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// An absent time stays absent instead of turning into 0, which would read as a real time.
std::optional<std::int64_t> as_signed(const std::optional<Millis>& v) {
  if (!v) return std::nullopt;
  return static_cast<std::int64_t>(*v);
}

// Runs `write` on the store's connection; failures print as break records do.
template <class F>
void write_record(lib::App& app, F write) {
  // The store stays locked until this function returns, so `write` must use the connection it is
  // given and not lock the store again.
  auto store = app.state().lock_store();
  if (!store) return print_line(fmt::format("could not record the break: {}", store.error()));
  if (auto r = write((*store)->connection); !r) {
    print_line(fmt::format("could not record the break: {}", r.error()));
  }
}

// Begins the session first, since the row needs the id of the segment it belongs to. If that
// fails, the runtime's current break is dropped and neither a row is written nor a stopwatch
// paused.
void open_break(lib::App& app, BreakRuntime& rt, const action::OpenBreak& a, Millis now) {
  if (auto begun = lib::begin_session(app, activity::kKindBreak, a.label); !begun) {
    print_line(fmt::format("could not start the break: {}", begun.error()));
    rt.current.reset();  // the break never began
    return;
  }
  BreakRecord row = a.row;
  {
    // This scope frees the store before write_record locks it again below. If the store can't be
    // locked or there is no current segment, the row keeps the segment_id it came with.
    auto store = app.state().lock_store();
    if (store) {
      const auto status = (*store)->capture_status(static_cast<std::int64_t>(now));
      if (status.current) row.segment_id = status.current->id;
    }
  }
  if (rt.current) rt.current->segment_id = row.segment_id;
  write_record(app, [&](db::Connection& c) { return insert_break_record(c, row, now); });
  if (!a.pause_stopwatches) return;

  // The list is taken out under the lock and walked after its release, so the pause calls below
  // run without the stopwatch lock held here.
  activity::TimerList timers;
  {
    auto guard = app.state().timers.lock(kLockPoisoned);
    if (!guard) return;
    auto list = activity::list_timers(**guard);
    if (!list) return;
    timers = std::move(*list);
  }
  std::vector<PausedStopwatch> paused;
  for (const auto& t : timers) {
    // Stopwatches that already stand still are left out, so the break's end does not start them.
    // With A and C running and B stopped, the list holds A and C, provided both pauses succeed.
    if (!t.running()) continue;
    if (lib::pause_timer_and_notify(app, t.id)) paused.push_back({t.id, t.label});
  }
  if (rt.current) rt.current->paused_stopwatches = std::move(paused);
}

// The row's end is stored even when ending the session fails or `end_session` is false.
// `a.ended_at` is the break's end, while `now` goes to updated_at, so the two may differ.
void close_break(lib::App& app, const action::CloseBreak& a, Millis now) {
  if (a.end_session) {
    if (auto ended = lib::end_session(app); !ended) {
      print_line(fmt::format("could not end the break segment: {}", ended.error()));
    }
  }
  write_record(app, [&](db::Connection& c) { return store_break_end(c, a.id, a.ended_at, now); });
  // A stopwatch deleted during the break simply does not resume.
  for (const auto& id : a.resume) (void)lib::start_timer_and_notify(app, id);
}

}  // namespace

// Arguments bind by position and must keep the order of ?1 to ?11. Twelve columns take eleven
// values because ?11 fills both created_at and updated_at.
db::Result<void> insert_break_record(db::Connection& conn, const BreakRecord& r, Millis now) {
  constexpr auto sql = R"sql(
    INSERT INTO breaks
      (id, source, schedule_id, due_at, planned_ms, status, snoozes,
       started_at, ended_at, segment_id, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)
  )sql";
  return conn.execute(sql, r.id, source_word(r.source), r.schedule_id, as_signed(r.due_at),
                      static_cast<std::int64_t>(r.planned_ms), status_word(r.status),
                      static_cast<std::int64_t>(r.snoozes), as_signed(r.started_at), as_signed(r.ended_at),
                      r.segment_id, static_cast<std::int64_t>(now));
}

// An id without a row changes nothing, which SQLite does not treat as an error.
db::Result<void> store_break_end(db::Connection& conn, std::string_view id, Millis ended_at, Millis now) {
  return conn.execute(R"sql(UPDATE breaks SET ended_at = ?2, updated_at = ?3 WHERE id = ?1)sql", id,
                      static_cast<std::int64_t>(ended_at), static_cast<std::int64_t>(now));
}

// Works through the actions in the order given, and a failure in one does not keep the later ones
// from running. The caller already holds the runtime's lock and passes the runtime in, so nothing
// here may lock it again.
void apply_actions(lib::App& app, Shared& shared, BreakRuntime& rt, const Actions& actions, Millis now) {
  for (const auto& a : actions) {
    if (auto* open = std::get_if<action::OpenBreak>(&a)) {
      open_break(app, rt, *open, now);
    } else if (auto* close = std::get_if<action::CloseBreak>(&a)) {
      close_break(app, *close, now);
    } else if (auto* insert = std::get_if<action::InsertRecord>(&a)) {
      write_record(app, [&](db::Connection& c) { return insert_break_record(c, insert->record, now); });
    } else if (auto* planned = std::get_if<action::UpdatePlanned>(&a)) {
      write_record(app, [&](db::Connection& c) {
        return c.execute(R"sql(UPDATE breaks SET planned_ms = ?2, updated_at = ?3 WHERE id = ?1)sql",
                         planned->id, static_cast<std::int64_t>(planned->planned_ms),
                         static_cast<std::int64_t>(now));
      });
    } else if (std::holds_alternative<action::Chime>(a)) {
      // Without a chime the action is skipped silently.
      if (shared.chime) shared.chime->play();
    }
  }
}

util::Result<void, std::string> stopwatch_step(lib::App& app, BreakRuntime& rt, Millis now,
                                               const LocalClock& clock) {
  const settings::Settings settings = app.state().settings();
  activity::TimerList timers;
  {
    auto guard = app.state().timers.lock(kLockPoisoned);
    if (!guard) return std::unexpected(std::string(kBreakStateUnavailable));
    auto list = activity::list_timers(**guard);
    if (!list) return std::unexpected(std::string(kBreakStateUnavailable));
    timers = std::move(*list);
  }
  const BreakState state = rt.state(now, settings.breaks, clock);
  // A copy, because tick changes the set in place and the comparison below needs the earlier one.
  const RunSet before = rt.stopwatch.fired;
  // The last argument is true while breaks are paused or a break phase other than Idle is under
  // way.
  rt.stopwatch.tick(now, settings.stopwatchReminder.afterMinutes, settings.stopwatchReminder.enabled, timers,
                    rt.hold_back, state.paused_until.has_value() || state.phase != BreakPhase::Idle);
  // An unchanged set ends the step here, so ordinary ticks write nothing to the store.
  if (rt.stopwatch.fired == before) return {};
  const std::string text = fired_to_text(rt.stopwatch.fired);
  auto store = app.state().store.lock(kLockPoisoned);
  if (!store) {
    // A failed save is printed and the step still succeeds, with the new set kept in memory.
    print_line(fmt::format("could not save stopwatch reminder runs: {}", store.error()));
  } else if (auto saved = (*store)->write_setting(kStopwatchFiredKey, text); !saved) {
    print_line(fmt::format("could not save stopwatch reminder runs: {}", saved.error()));
  }
  return {};
}

void update_reminder_panel(lib::App& app, Shared& shared, const BreakState& state) {
  {
    // The state is compared and replaced under one lock, so two callers with the same new state
    // can't both send it. The lock is released before the panel is touched.
    auto last = shared.last_emitted.lock(kLockPoisoned);
    if (!last) return;
    if (**last == state) return;
    **last = state;
  }
  // A stopwatch reminder alone is enough: phase Idle with a stopwatch set still wants the panel.
  const bool wanted = state.phase != BreakPhase::Idle || state.stopwatch.has_value();
  if (auto surface = shared.surface.lock(kLockPoisoned)) {
    (*surface)->wanted = wanted;
    // A panel that is no longer wanted also loses its pending show. A wanted one is marked pending
    // when it is missing or not visible, while a visible one keeps its mark as it was.
    if (!wanted) {
      (*surface)->show_pending = false;
    } else if (!shared.panel || !shared.panel->exists() || !shared.panel->visible()) {
      (*surface)->show_pending = true;
    }
  }
  // Called after the surface lock is released, so the panel's code does not run under it.
  if (shared.panel) shared.panel->update(wanted);
  app.emit("break-state-changed", break_state_json(state));
}

void run_break_step(lib::App& app, Shared& shared, Millis now, bool screen_unavailable, bool presenting,
                    bool idle_known) {
  const settings::Settings settings = app.state().settings();
  activity::CaptureStatus status;
  {
    // The store is released before the runtime is locked. The actions below lock the store while
    // the runtime is held, so holding the store here while waiting for the runtime could deadlock.
    auto store = app.state().lock_store();
    if (!store) return;
    status = (*store)->capture_status(static_cast<std::int64_t>(now));
  }
  const LocalClock clock = local_clock(now);
  BreakState state;
  {
    auto rt = shared.runtime.lock(kLockPoisoned);
    if (!rt) return;
    const Actions actions = (*rt)->evaluate_tick(TickInput{.now = now,
                                                           .settings = settings.breaks,
                                                           .status = status,
                                                           .clock = clock,
                                                           .screen_unavailable = screen_unavailable,
                                                           .presenting = presenting,
                                                           .idle_known = idle_known});
    apply_actions(app, shared, **rt, actions, now);
    // When the stopwatches can't be read, the panel keeps its last state for this tick, though the
    // actions above have already been carried out.
    if (!stopwatch_step(app, **rt, now, clock)) return;
    // Read after both steps, so it includes a break dropped by a failed start and reminders that
    // have just fired. The settings are fetched afresh for it.
    state = (*rt)->state(now, app.state().settings().breaks, clock);
  }
  update_reminder_panel(app, shared, state);
}

// Does nothing without break state or when the runtime can't be locked. Otherwise the runtime
// stays locked until the row's end is written.
void finish_at_exit(lib::App& app) {
  if (!app.breaks) return;
  Shared& shared = *app.breaks;
  // A negative clock reading is raised to 0: -5 becomes 0, and 1000 stays 1000.
  const Millis now = static_cast<Millis>(std::max<std::int64_t>(activity::now_ms(), 0));
  auto rt = shared.runtime.lock(kLockPoisoned);
  if (!rt) return;
  Actions actions;
  (*rt)->finish_break(now, true, std::nullopt, actions);
  // Only the row's end is written: the exit closes the segment itself right
  // after, and a stopwatch the break paused stays paused rather than running
  // on while the program is gone.
  for (const auto& a : actions) {
    // Calling apply_actions here would also end the session and resume the stopwatches, so the end
    // is stored directly.
    if (const auto* close = std::get_if<action::CloseBreak>(&a))
      write_record(app,
                   [&](db::Connection& c) { return store_break_end(c, close->id, close->ended_at, now); });
  }
}

}  // namespace breaks
