// The tracking runtime's commands: stopwatches, sessions, apps, breaks and
// the two panels. Each decodes its arguments and hands them to the body in
// src/capture, src/breaks or src/pulse; the main thread runs them.
#include "activity/summaries.h"
#include "app/main_window.h"
#include "app/notifiers.h"
#include "breaks/break_commands.h"
#include "capture/app_commands.h"
#include "capture/sessions.h"
#include "commands/locked.h"
#include "commands/registry.h"
#include "commands/reply.h"
#include "pulse/stopwatches.h"
#include "services/status.h"
#include "shell/desktop.h"
#include "util/try.h"

namespace commands {

namespace {

// Shared ending of the stopwatch commands: each answers the timers its body returned, so the page
// can refresh from the answer itself.
Answer timers(const lib::TimersResult& r) {
  if (!r) return std::unexpected(r.error());
  return Response::json(lib::serialize_timers(*r));
}

// The same for the break commands and the stopwatch reminder's dismissal, which answer with the
// break state.
Answer state(const breaks::StateReply& r) {
  if (!r) return std::unexpected(r.error());
  return Response::json(breaks::break_state_json(*r));
}

using TimerBody = lib::TimersResult (*)(lib::App&, std::string_view);

// Makes a handler from a body that needs only the app and a timer id. The body receives a view of
// the local `id`, which lives until the handler returns, so a body that needs the id for longer
// has to copy it.
Handler timer_command(TimerBody body) {
  return [body](const Call& call) -> Answer {
    const auto id = TRY(call.arg<std::string>("id"));
    return timers(body(call.app(), id));
  };
}

using StateBody = breaks::StateReply (*)(lib::App&);

// Reading the break state and changing it share one signature, so break_state is registered
// through the same wrapper as start_break or skip_break.
Handler break_command(StateBody body) {
  return [body](const Call& call) -> Answer { return state(body(call.app())); };
}

// Needs a second argument, so it cannot go through timer_command, but it ends in the same `timers`
// answer.
Answer rename(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const auto label = TRY(call.arg<std::string>("label"));
  return timers(rename_timer(call.app(), id, label));
}

Answer start_session(const Call& call) {
  const auto kind = TRY(call.arg<std::string>("kind"));
  const auto label = TRY(call.optional_arg<std::string>("label"));
  // Only the error of begin_session matters here: TRY returns it to the page, and a success
  // answers null. A missing label is passed on as an empty optional, not as an empty string.
  TRY(lib::begin_session(call.app(), kind, label));
  return Response::null();
}

Answer end_session(const Call& call) {
  TRY(stop_session(call.app()));
  return Response::null();
}

// Goes through the service layer and `reply` because it only reads the store; the other commands
// here call their bodies with the app.
Answer list_apps(const Call& call) {
  return reply(services::list_apps(call.state()), [](const std::vector<activity::App>& apps) {
    return array_of(apps, [](const activity::App& a) { return serialize_app(a); });
  });
}

Answer update(const Call& call) {
  UpdateApp args;
  args.id = TRY(call.arg<std::string>("id"));
  // The optional fields stay unset when the page leaves them out. For `excluded` this keeps "not
  // given" apart from an explicit false, so the body can tell which fields the page sent.
  args.default_category_id = TRY(call.optional_arg<std::string>("defaultCategoryId"));
  args.default_project_id = TRY(call.optional_arg<std::string>("defaultProjectId"));
  args.excluded = TRY(call.optional_arg<bool>("excluded"));
  // The answer is built from the app the body returns, not from the arguments, so the page sees
  // the record after the update.
  auto app = TRY(update_app(call.app(), args));
  return Response::json(serialize_app(app));
}

// The minutes are decoded as a 16-bit unsigned number, so the body works with values from 0 to
// 65535.
Answer snooze(const Call& call) {
  const auto minutes = TRY(call.arg<std::uint16_t>("minutes"));
  return state(snooze_break(call.app(), minutes));
}

// `until` may be missing, and the body then gets an empty optional. No default time is filled in
// here.
Answer pause_reminders(const Call& call) {
  const auto until = TRY(call.optional_arg<std::uint64_t>("until"));
  return state(pause_break_reminders(call.app(), until));
}

Answer breaks_list(const Call& call) {
  const auto since = TRY(call.arg<std::uint64_t>("sinceMs"));
  const auto until = TRY(call.arg<std::uint64_t>("untilMs"));
  return answer(list_breaks(call.app(), since, until));
}

// The body reports nothing back, so once both sizes are decoded the answer is null.
Answer resize_reminder(const Call& call) {
  const auto width = TRY(call.arg<double>("width"));
  const auto height = TRY(call.arg<double>("height"));
  resize_reminder_panel(call.app(), width, height);
  return Response::null();
}

// The start time goes with the id and is signed, unlike the unsigned bounds of breaks_list, so it
// needs no clamping on the way to the body.
Answer dismiss(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const auto started_at = TRY(call.arg<std::int64_t>("startedAt"));
  return state(dismiss_stopwatch_reminder(call.app(), id, started_at));
}

Answer chime(const Call& call) {
  preview_break_chime(call.app());
  return Response::null();
}

Answer open_main_window(const Call& call) {
  const auto review = TRY(call.arg<bool>("review"));
  const auto timer_id = TRY(call.optional_arg<std::string>("timerId"));
  // A missing timer id becomes an empty string here, so open_main_window gets the same value for
  // "not given" and for an explicit empty id.
  lib::open_main_window(call.app(), call.env().desktop, review, timer_id.value_or(""));
  return Response::null();
}

// The order counts: the window is asked to open first and the event follows. Emitted earlier, the
// event would go out before the request for the window that should show the settings.
Answer open_break_settings(const Call& call) {
  lib::open_main_window(call.app(), call.env().desktop, false);
  call.app().emit("open-break-settings", json::Value(nullptr));
  return Response::null();
}

// The pulse panel's page reports the height it needs; without windows there
// is no panel and nothing to do.
Answer resize_pulse_panel(const Call& call) {
  // The height is decoded before the desktop is tested, so a bad argument is an error even when
  // the program runs without windows.
  const auto height = TRY(call.arg<double>("height"));
  if (call.env().desktop != nullptr) call.env().desktop->resize_pulse_panel(height);
  return Response::null();
}

// Without a desktop the panel cannot be showing, so the command answers null as it does after
// hiding it.
Answer hide_pulse_panel(const Call& call) {
  if (call.env().desktop != nullptr) call.env().desktop->hide_pulse_panel();
  return Response::null();
}

}  // namespace

// Only the two list queries are Async. The rest keep the default Sync mode, so their bodies, which
// include those that move or open windows, run on the main thread.
void add_tracking_commands(Registry& r) {
  r.add("start_timer", timer_command(lib::start_timer_and_notify));
  r.add("pause_timer", timer_command(lib::pause_timer_and_notify));
  r.add("reset_timer", timer_command(reset_timer));
  r.add("delete_timer", timer_command(delete_timer));
  r.add("rename_timer", rename);
  r.add("start_session", start_session);
  r.add("stop_session", end_session);
  r.add("list_apps", list_apps, Mode::Async);
  r.add("update_app", update);
  r.add("break_state", break_command(breaks::build_break_state));
  r.add("start_break", break_command(start_break));
  r.add("skip_break", break_command(skip_break));
  r.add("end_break", break_command(end_break));
  r.add("extend_break", break_command(extend_break));
  r.add("expand_break_reminder", break_command(expand_break_reminder));
  r.add("snooze_break", snooze);
  r.add("pause_break_reminders", pause_reminders);
  r.add("list_breaks", breaks_list, Mode::Async);
  r.add("resize_reminder_panel", resize_reminder);
  r.add("dismiss_stopwatch_reminder", dismiss);
  r.add("preview_break_chime", chime);
  r.add("open_main_window", open_main_window);
  r.add("open_break_settings", open_break_settings);
  r.add("resize_pulse_panel", resize_pulse_panel);
  r.add("hide_pulse_panel", hide_pulse_panel);
}

}  // namespace commands
