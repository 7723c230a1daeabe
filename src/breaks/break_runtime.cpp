/*
 * Decides when a break reminder appears, follows a running break to its end and notices idle time
 * that counts as a break. evaluate_tick() moves this forward with each sample of the tracking
 * status, apply_user_action() applies the user's choices to the same fields, and state() turns
 * them into a view without changing anything. Database writes, stopwatch changes and sounds are
 * not done here: they are returned as actions for the caller to carry out in order. The methods
 * take no lock, so the caller must hold one across a change and its actions.
 */
#include "breaks/break_runtime.h"

#include <algorithm>

#include "settings/parse_hhmm.h"
#include "util/local_time.h"
#include "util/uuid.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace breaks {

namespace {

constexpr Millis kMinute = 60'000;

// a - b, or 0 when b is later.
Millis since(Millis a, Millis b) { return a > b ? a - b : 0; }

// Returns an empty text when the time cannot be converted, so a note built from it ends after its
// prefix.
std::string back_time_text(Millis at) {
  auto local = util::local_date_time(static_cast<std::int64_t>(at));
  if (!local) return "";
  return util::format_hhmm(local->hour, local->minute);
}

}  // namespace

std::string_view status_word(RecordStatus status) {
  switch (status) {
    case RecordStatus::Taken:
      return "taken";
    case RecordStatus::Skipped:
      return "skipped";
    case RecordStatus::Missed:
      return "missed";
  }
  // Reached only by a value outside the enumeration.
  return "taken";
}

// Weekdays count from Monday as 0, as day_flag() expects. If the time cannot be converted, the
// fixed fallback is midnight on a Thursday, so every field still holds a usable value.
LocalClock local_clock(Millis now) {
  auto local = util::local_date_time(static_cast<std::int64_t>(now));
  if (!local) return LocalClock{.day = util::days_from_year_one({}), .minute = 0, .weekday = 3};
  return LocalClock{
      .day = util::days_from_year_one(local->date),
      .minute = local->minute_of_day(),
      .weekday = static_cast<int>(local->weekday),
  };
}

// A time that does not parse counts as midnight.
int schedule_minute(const settings::ScheduledBreak& s) { return settings::parse_hhmm(s.at).value_or(0); }

Millis schedule_length(const settings::ScheduledBreak& s) { return Millis{s.minutes} * kMinute; }

Millis break_length(const settings::BreakSettings& s) { return Millis{s.breakMinutes} * kMinute; }

namespace {

// A weekday outside 0 to 6 matches no flag, so no schedule is pending on it.
bool day_flag(const settings::Weekdays& d, int weekday) {
  switch (weekday) {
    case 0:
      return d.mon;
    case 1:
      return d.tue;
    case 2:
      return d.wed;
    case 3:
      return d.thu;
    case 4:
      return d.fri;
    case 5:
      return d.sat;
    case 6:
      return d.sun;
  }
  return false;
}

}  // namespace

// `handled` holds pairs of schedule id and day number. Once a pair is in it, the schedule stays
// quiet for the rest of that day and is pending again on its next enabled day.
bool BreakRuntime::schedule_pending(const settings::ScheduledBreak& s, std::int64_t day_number,
                                    int weekday) const {
  return s.enabled && day_flag(s.days, weekday) && !handled.contains({s.id, day_number});
}

// Returns the first match in settings order. The pointer leads into `s`, so it is valid only as
// long as those settings are.
const settings::ScheduledBreak* BreakRuntime::due_now(const settings::BreakSettings& s,
                                                      const LocalClock& c) const {
  for (const auto& schedule : s.schedules) {
    if (!schedule_pending(schedule, c.day, c.weekday)) continue;
    const int at = schedule_minute(schedule);
    // A schedule stays due for its own length but for at least ten minutes, so a short one can
    // outlast a brief hold. A 5-minute break at 12:00 is due from 12:00 through 12:09, a 45-minute
    // one through 12:44.
    const int window = std::max<int>(schedule.minutes, 10);
    if (c.minute >= at && c.minute < at + window) return &schedule;
  }
  return nullptr;
}

// Looks strictly ahead: a schedule whose minute has come is due, not imminent.
bool BreakRuntime::schedule_imminent(const settings::BreakSettings& s, const LocalClock& c) const {
  for (const auto& schedule : s.schedules) {
    if (!schedule_pending(schedule, c.day, c.weekday)) continue;
    const int at = schedule_minute(schedule);
    if (at > c.minute && at - c.minute <= kImminentMinutes) return true;
  }
  return false;
}

// Gives the first reason against a reminder, in the order off, busy, paused, presenting. The order
// matters to decide(), which records a missed break only for Presenting: that result means nothing
// else was holding the reminder back.
std::optional<HoldBack> BreakRuntime::compute_hold_back(const TickInput& in) const {
  const auto& st = in.status;
  const bool active = st.tracking_active;
  const bool busy_signal = st.idle_ms >= st.idle_threshold_ms || in.screen_unavailable;
  const bool watching = idle_watch.active;
  if (!st.current) {
    if (!active || busy_signal || watching) return active ? HoldBack::Busy : HoldBack::Off;
  } else {
    // A break or focus session counts as busy even while the user is typing.
    const bool session = st.current->kind == activity::kKindBreak || st.current->kind == activity::kKindFocus;
    if (!active) return HoldBack::Off;
    if (busy_signal || watching || session) return HoldBack::Busy;
  }
  if (paused_until && in.now < *paused_until) return HoldBack::Paused;
  if (in.presenting) return HoldBack::Presenting;
  return std::nullopt;
}

// The order of the steps matters. Resets of the work counter come before new work is added, a
// running break returns before any reminder is considered, and the idle watch is settled before
// decide() asks whether a break is due.
Actions BreakRuntime::evaluate_tick(const TickInput& in) {
  Actions out;
  const Millis now = in.now;
  const Millis break_ms = break_length(in.settings);
  hold_back = compute_hold_back(in);

  const std::optional<Millis> previous_tick = last_tick;
  // The first tick has no predecessor and a clock set back gives 0, so neither adds work time.
  const Millis gap = previous_tick ? since(now, *previous_tick) : 0;
  last_tick = now;

  // A new day starts with no work counted, and dropping the old pairs keeps `handled` from
  // growing.
  if (day && *day != in.clock.day) worked_ms = 0;
  day = in.clock.day;
  std::erase_if(handled, [&](const auto& h) { return h.second != in.clock.day; });

  // A suspension at least as long as a break counts as one.
  if (gap >= kGapResetMinMs && gap >= break_ms) worked_ms = 0;

  if (in.status.tracking_active) {
    // Checked when tracking comes back: if it was off for at least a break's length, that time
    // counts as rest. `inactive_since` keeps the first inactive tick, so later ones do not shorten
    // the stretch.
    if (inactive_since && since(now, *inactive_since) >= break_ms) worked_ms = 0;
    inactive_since.reset();
  } else if (!inactive_since) {
    inactive_since = now;
  }

  if (finished && now >= finished->shown_until) finished.reset();

  if (current) {
    const std::uint64_t idle = in.status.idle_ms;
    // Once the break has a segment, that segment must still be the current one.
    if (current->segment_id && (!in.status.current || in.status.current->id != *current->segment_id)) {
      // The session was ended elsewhere: it ended about when we last saw it.
      const Millis at = previous_tick && *previous_tick + 1'000 < now ? *previous_tick + 1'000 : now;
      finish_break(at, false, std::string(kCutShortNote), out);
    } else if (!in.idle_known) {
      // Neither back nor away: the break runs on as planned.
    } else if (idle < kBackIdleMaxMs && now > current->started_at + kBreakGraceMs &&
               now >= current->started_at + current->planned_ms && !in.screen_unavailable) {
      // The planned time is over and the user is at the machine, so the break closes without a
      // note. Someone still away stays on the break until they return.
      finish_break(now, true, std::nullopt, out);
    } else if (idle >= kAwayIdleMs || in.screen_unavailable) {
      // Going away again cancels a return that was not yet confirmed, so the wait starts afresh
      // next time.
      current->back_since.reset();
    } else if (now >= current->started_at + kBreakGraceMs) {
      // Keeps the first tick at which the user seemed to be back. The break ends early only once
      // that has held for kBackConfirmMs, so a brief touch of the mouse does not end it.
      if (!current->back_since) current->back_since = now;
      const Millis back = *current->back_since;
      if (now - back >= kBackConfirmMs) {
        // The break ends now, at the confirmation; the time of the return itself appears only in
        // the note.
        finish_break(now, true, kBackNotePrefix + back_time_text(back), out);
      }
    }
    note_idle(in, break_ms, out);
    return out;
  }

  // Comes before the work is counted, because an idle stretch that qualifies clears both the
  // counter and the reminder.
  note_idle(in, break_ms, out);
  const auto& st = in.status;
  // Only time at the machine, tracked and outside break or focus sessions, counts as work. A gap
  // above the limit is left out entirely, not cut down to it.
  if (in.idle_known && st.idle_ms < st.idle_threshold_ms && !in.screen_unavailable && st.tracking_active &&
      gap <= kCountedGapMaxMs && (!st.current || st.current->is_activity())) {
    worked_ms += gap;
  }

  if (reminder) {
    // Turning interval breaks off withdraws their reminder; a scheduled one stays.
    if (!in.settings.enabled && reminder->source == BreakSource::Interval) {
      reminder.reset();
    } else {
      if (reminder->snoozed_until && now >= *reminder->snoozed_until) {
        // The reminder returns as if new. Without a fresh `shown_at`, the snoozed time would count
        // towards the nudge.
        reminder->snoozed_until.reset();
        reminder->shown_at = now;
        reminder->nudged = false;
        if (in.settings.chime) out.emplace_back(action::Chime{});
      }
      if (!reminder->snoozed_until && !reminder->nudged && since(now, reminder->shown_at) >= kNudgeAfterMs) {
        reminder->nudged = true;
      }
      // A due schedule may replace an interval reminder; nothing else does.
      if (reminder->source != BreakSource::Interval || !due_now(in.settings, in.clock)) return out;
    }
  }
  decide(in, break_ms, out);
  return out;
}

// Turns a due schedule or enough counted work into a reminder. When both apply, the schedule wins.
void BreakRuntime::decide(const TickInput& in, Millis break_ms, Actions& out) {
  const Millis now = in.now;
  const settings::ScheduledBreak* due = due_now(in.settings, in.clock);
  const bool interval_due = in.settings.enabled && worked_ms >= Millis{in.settings.workMinutes} * kMinute;
  if (!due && !interval_due) {
    presenting_since.reset();
    return;
  }
  // Recomputed: the idle watch may have changed since the tick began.
  const std::optional<HoldBack> hold = compute_hold_back(in);
  if (hold == HoldBack::Presenting) {
    // The first due tick during a presentation only starts the wait. The break is recorded as
    // missed once the presentation has lasted kMissedAfterPresentingMs from there.
    if (!presenting_since) {
      presenting_since = now;
      return;
    }
    if (since(now, *presenting_since) < kMissedAfterPresentingMs) return;
    presenting_since.reset();
    BreakRecord missed{.due_at = now, .id = util::uuid_v7(), .status = RecordStatus::Missed};
    if (due) {
      // Settles the missed break so the next tick does not record it again: a schedule is done for
      // today, and an interval break, below, needs a full work period before it is due again.
      handled.insert({due->id, in.clock.day});
      missed.source = BreakSource::Scheduled;
      missed.schedule_id = due->id;
      missed.planned_ms = schedule_length(*due);
    } else {
      worked_ms = 0;
      missed.source = BreakSource::Interval;
      missed.planned_ms = break_ms;
    }
    out.emplace_back(action::InsertRecord{std::move(missed)});
    return;
  }
  // The wait must be unbroken, so a later presentation starts counting from zero.
  presenting_since.reset();
  // Nothing is marked as handled here. A schedule can still appear later within its window, and
  // the counted work is kept.
  if (hold) return;  // off, busy or paused

  if (due) {
    // Marked when shown, not when taken, so a skipped reminder does not come back on the next
    // tick.
    handled.insert({due->id, in.clock.day});
    reminder = BreakReminder{.label = due->label,
                             .schedule_id = due->id,
                             .planned_ms = schedule_length(*due),
                             .due_at = now,
                             .worked_ms = 0,
                             .shown_at = now,
                             .source = BreakSource::Scheduled};
  } else {
    // A scheduled break is about to come: no interval reminder just before it.
    if (schedule_imminent(in.settings, in.clock)) return;
    // The counter itself is not cleared here; the reminder copies its value. Starting or skipping
    // the break clears it.
    reminder = BreakReminder{.label = "Break",
                             .planned_ms = break_ms,
                             .due_at = now,
                             .worked_ms = worked_ms,
                             .shown_at = now,
                             .source = BreakSource::Interval};
  }
  if (in.settings.chime) out.emplace_back(action::Chime{});
}

// Follows idle segments from tick to tick. A new one opens the watch, the same one leaves it
// alone, and a different one or none at all closes the stretch and has it judged.
void BreakRuntime::note_idle(const TickInput& in, Millis break_ms, Actions& out) {
  const auto& open = in.status.current;
  const Millis now = last_tick.value_or(in.now);
  const auto watch = [&] {
    // The start is set back by the time already idle: at 1,000,000 with 300,000 idle it is
    // 700,000. At least 1 ms is taken off, so the start lies before `now` unless `now` is 0.
    idle_watch = IdleWatch{.active = true,
                           .segment_id = open->id,
                           .since = since(now, std::max<std::uint64_t>(in.status.idle_ms, 1))};
  };
  if (open && open->is_idle_break()) {
    if (!idle_watch.active) return watch();
    if (idle_watch.segment_id == open->id) return;
    evaluate_idle_stretch(in, break_ms, out);
    return watch();
  }
  if (!idle_watch.active) return;
  // Only the flag is cleared, since the evaluation still needs the segment and the start. Clearing
  // it also lets decide() get past the busy check in this same tick.
  idle_watch.active = false;
  evaluate_idle_stretch(in, break_ms, out);
}

// Records a finished idle stretch as a taken break if it covers half of a pending schedule or,
// failing that, lasts a full break.
void BreakRuntime::evaluate_idle_stretch(const TickInput& in, Millis break_ms, Actions& out) {
  const std::int64_t now = static_cast<std::int64_t>(last_tick.value_or(in.now));
  const std::int64_t from = static_cast<std::int64_t>(idle_watch.since);
  BreakRecord taken{.started_at = idle_watch.since,
                    .ended_at = static_cast<Millis>(now),
                    .segment_id = idle_watch.segment_id,
                    .id = util::uuid_v7(),
                    .status = RecordStatus::Taken};
  bool record = false;
  for (const auto& schedule : in.settings.schedules) {
    if (!schedule_pending(schedule, in.clock.day, in.clock.weekday)) continue;
    const std::int64_t length = static_cast<std::int64_t>(schedule_length(schedule));
    // Puts the schedule on the same time scale as the stretch, counted from `now`. At 12:20, a
    // 30-minute schedule for 12:00 starts 20 minutes back. If the idle time began 25 minutes back,
    // the overlap is 20 minutes, and 40 >= 30 makes it taken. The arithmetic is signed because
    // stretches that do not meet give a negative overlap.
    const std::int64_t start = now + (schedule_minute(schedule) - in.clock.minute) * std::int64_t{60'000};
    const std::int64_t overlap = std::min(start + length, now) - std::max(start, from);
    if (overlap > 0 && overlap * 2 >= length) {
      handled.insert({schedule.id, in.clock.day});
      taken.source = BreakSource::Scheduled;
      taken.schedule_id = schedule.id;
      taken.planned_ms = static_cast<Millis>(length);
      record = true;
      // One stretch settles one schedule at most, the first that fits in settings order.
      break;
    }
  }
  if (!record && now - from >= static_cast<std::int64_t>(break_ms)) {
    taken.source = BreakSource::Idle;
    taken.planned_ms = break_ms;
    record = true;
  }
  if (!record) return;
  out.emplace_back(action::InsertRecord{std::move(taken)});
  // The user has rested, so the work count starts over and any waiting reminder goes, without a
  // skipped record.
  worked_ms = 0;
  reminder.reset();
  presenting_since.reset();
}

// Shared end of a break for ticks and the user. Without a running break it adds nothing, so a
// repeated end is harmless.
void BreakRuntime::finish_break(Millis at, bool end_session, std::optional<std::string> note, Actions& out) {
  if (!current) return;
  RunningBreak run = std::move(*current);
  current.reset();
  // Keeps the end from falling before the start, for instance after the clock was set back.
  const Millis end = std::max(at, run.started_at);
  action::CloseBreak close{.id = run.id, .ended_at = end, .end_session = end_session};
  std::vector<std::string> resumed;
  // The ids go to the action that resumes the stopwatches and the labels to the finished view,
  // both in the order in which they were paused.
  for (const auto& paused : run.paused_stopwatches) {
    close.resume.push_back(paused.id);
    resumed.push_back(paused.label);
  }
  out.emplace_back(std::move(close));
  worked_ms = 0;
  // Kept so that state() can go on showing the result. The display time runs from the last tick if
  // there was one, otherwise from the end.
  finished = FinishedBreak{.label = run.label,
                           .resumed = std::move(resumed),
                           .note = std::move(note),
                           .planned_ms = run.planned_ms,
                           .started_at = run.started_at,
                           .ended_at = end,
                           .shown_until = last_tick.value_or(end) + kFinishedShownMs};
}

// A choice that does not fit the state, such as skipping without a reminder, changes nothing and
// returns no actions.
Actions BreakRuntime::apply_user_action(const UserAction& a, Millis now,
                                        const settings::BreakSettings& settings) {
  Actions out;
  switch (a.kind) {
    case UserAction::Kind::Start: {
      if (current) break;
      RunningBreak run{.id = util::uuid_v7(), .started_at = now};
      BreakRecord row{.started_at = now, .status = RecordStatus::Taken};
      // The break takes over the reminder's length, source and history, so the row still shows
      // when it was due and how often it was snoozed.
      if (reminder) {
        run.label = reminder->label;
        run.planned_ms = reminder->planned_ms;
        run.source = reminder->source;
        row.schedule_id = reminder->schedule_id;
        row.due_at = reminder->due_at;
        row.snoozes = reminder->snoozes;
        reminder.reset();
      } else {
        run.label = "Break";
        run.planned_ms = break_length(settings);
        run.source = BreakSource::Manual;
      }
      // The row and the running break share one id, by which later actions name the row to extend
      // or close.
      row.id = run.id;
      row.planned_ms = run.planned_ms;
      row.source = run.source;
      // Must be built before `run` is moved into `current` below, since it still reads the label.
      out.emplace_back(action::OpenBreak{
          .row = std::move(row), .label = run.label, .pause_stopwatches = settings.pauseStopwatches});
      current = std::move(run);
      finished.reset();
      worked_ms = 0;
      presenting_since.reset();
      break;
    }
    case UserAction::Kind::Snooze:
      // A reminder that is already snoozed is left alone, so a double click neither counts twice
      // nor moves the time.
      if (reminder && !reminder->snoozed_until) {
        reminder->snoozes += 1;
        reminder->snoozed_until = now + Millis{a.minutes} * kMinute;
      }
      break;
    case UserAction::Kind::Skip: {
      if (!reminder) break;
      BreakReminder skipped = std::move(*reminder);
      reminder.reset();
      // A skipped interval break would be due again at once if the counter stayed. A scheduled one
      // is already handled for today, so the work counted so far is kept.
      if (skipped.source == BreakSource::Interval) worked_ms = 0;
      out.emplace_back(action::InsertRecord{BreakRecord{.due_at = skipped.due_at,
                                                        .ended_at = now,
                                                        .id = util::uuid_v7(),
                                                        .schedule_id = skipped.schedule_id,
                                                        .status = RecordStatus::Skipped,
                                                        .planned_ms = skipped.planned_ms,
                                                        .snoozes = skipped.snoozes,
                                                        .source = skipped.source}});
      break;
    }
    case UserAction::Kind::End:
      finish_break(now, true, std::nullopt, out);
      break;
    case UserAction::Kind::Extend:
      if (current) {
        // Can bring a break back from Over to OnBreak, since the phase follows from the planned
        // length: with 5 minutes planned and 6 gone, adding 5 leaves 4 to run.
        current->planned_ms += Millis{a.minutes} * kMinute;
        out.emplace_back(action::UpdatePlanned{.id = current->id, .planned_ms = current->planned_ms});
      }
      break;
    case UserAction::Kind::Expand:
      if (reminder) {
        // Restores the full reminder and restarts the wait before the next nudge.
        reminder->nudged = false;
        reminder->shown_at = now;
      }
      break;
  }
  return out;
}

// Builds the view in order of precedence: a running break hides a finished one, and a finished one
// hides a reminder.
BreakState BreakRuntime::state(Millis now, const settings::BreakSettings& settings,
                               const LocalClock& clock) const {
  BreakState s;
  const auto next = [&]() -> std::optional<NextView> {
    std::optional<NextView> best;
    // Leaves the interval break out when a schedule is close, as decide() would hold its reminder
    // back too.
    if (settings.enabled && !schedule_imminent(settings, clock)) {
      const Millis work = Millis{settings.workMinutes} * kMinute;
      // Assumes work goes on without pause from now. The result is rounded to the nearest half
      // minute, so 100,000 becomes 90,000 and 106,000 becomes 120,000, and small shifts between
      // ticks mostly do not show.
      const Millis at = now + (work > worked_ms ? work - worked_ms : 0);
      best =
          NextView{.at = (at + 15'000) / 30'000 * 30'000, .source = BreakSource::Interval, .label = "Break"};
    }
    for (const auto& schedule : settings.schedules) {
      if (!schedule_pending(schedule, clock.day, clock.weekday)) continue;
      const int minute = schedule_minute(schedule);
      // A schedule for the current minute still counts and gives `now` as its time.
      if (minute < clock.minute) continue;
      const Millis at = now + Millis(minute - clock.minute) * kMinute;
      // On equal times the earlier candidate stays, so the interval break comes before a schedule.
      if (!best || at < best->at) {
        best = NextView{.at = at, .source = BreakSource::Scheduled, .label = schedule.label};
      }
    }
    return best;
  };

  if (current) {
    // Over here means the planned time has passed while the break is still running; `current`
    // stays set until finish_break().
    s.phase = now < current->started_at + current->planned_ms ? BreakPhase::OnBreak : BreakPhase::Over;
    CurrentView view{.id = current->id,
                     .source = current->source,
                     .label = current->label,
                     .planned_ms = current->planned_ms,
                     .started_at = current->started_at};
    for (const auto& p : current->paused_stopwatches) view.paused_timers.push_back(p.label);
    s.current = std::move(view);
  } else if (finished) {
    s.phase = BreakPhase::Over;
    // finish_break() passes on neither id nor source, so the view has no id and always says
    // Manual.
    s.current = CurrentView{.source = BreakSource::Manual,
                            .label = finished->label,
                            .planned_ms = finished->planned_ms,
                            .started_at = finished->started_at,
                            .ended_at = finished->ended_at,
                            .resumed_timers = finished->resumed,
                            .note = finished->note};
    s.next = next();
  } else {
    if (reminder) {
      // A snoozed reminder reads as Idle, but its view is still filled in, along with the time it
      // returns.
      s.phase = reminder->snoozed_until ? BreakPhase::Idle
                : reminder->nudged      ? BreakPhase::Nudge
                                        : BreakPhase::Due;
      // An empty message is passed on as absent. `can_snooze` turns false once three snoozes have
      // been counted.
      s.reminder = ReminderView{
          .source = reminder->source,
          .schedule_id = reminder->schedule_id,
          .label = reminder->label,
          .planned_ms = reminder->planned_ms,
          .due_at = reminder->due_at,
          .worked_ms = reminder->worked_ms,
          .snoozes = reminder->snoozes,
          .snooze_minutes = settings.snoozeMinutes,
          .message = settings.message.empty() ? std::nullopt : std::optional<std::string>(settings.message),
          .can_snooze = reminder->snoozes < 3,
      };
      s.snoozed_until = reminder->snoozed_until;
    }
    s.next = next();
  }
  // A pause that has run out stays stored but is no longer reported.
  if (paused_until && *paused_until > now) s.paused_until = paused_until;
  if (stopwatch.shown) {
    // The view's start time is unsigned, so a negative one is raised to 0 before the cast.
    s.stopwatch = StopwatchView{
        .id = stopwatch.shown->id,
        .label = stopwatch.shown->label,
        .started_at = static_cast<std::uint64_t>(std::max<std::int64_t>(stopwatch.shown->started_at, 0))};
  }
  return s;
}

}  // namespace breaks
