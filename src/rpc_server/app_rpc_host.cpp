/*
 * Carries out what a peer's request means for the running program: windows, quitting, focus
 * sessions, settings and change events. Most hooks hand straight over to the app's own functions;
 * after_request instead picks an event by the kind of operation and posts it with emit_later, so
 * that the reply does not wait for it.
 */
#include "rpc_server/app_rpc_host.h"

#include <chrono>
#include <system_error>

#include "app/apply_settings.h"
#include "app/main_window.h"
#include "app/notifiers.h"
#include "breaks/break_commands.h"
#include "capture/sessions.h"
#include "rpc/operation.h"
#include "shell/desktop.h"

namespace lib {

void AppRpcHost::open_app(bool review) {
  // Window failures are never reported to the peer.
  open_main_window(*app_, app_->desktop(), review);
}

void AppRpcHost::quit_app() {
  // The thread and the posted events outlive this per-request host, so they capture the App
  // pointer and not `this`.
  App* app = app_.get();
  try {
    app->workers().spawn("quit-timer", [app](std::stop_token stop) {
      // A stop means the program is ending already; asking again is harmless.
      (void)wait_for_stop(stop, std::chrono::milliseconds(kQuitDelayMs));
      app->request_exit(0);
    });
  } catch (const std::system_error&) {
    // No thread to wait in: quit at once rather than not at all.
    app->request_exit(0);
  }
}

util::Result<void, std::string> AppRpcHost::start_focus(const std::optional<std::string>& label) {
  return begin_session(*app_, activity::kKindFocus, label);
}

util::Result<void, std::string> AppRpcHost::stop_focus() { return end_session(*app_); }

std::optional<json::SortedValue> AppRpcHost::break_status() {
  auto state = breaks::build_break_state(*app_);
  // Without a break state the answer is empty, not a JSON null.
  if (!state) return std::nullopt;
  return json::sorted(breaks::break_state_json(*state));
}

void AppRpcHost::settings_changed(const settings::Settings& previous, const settings::Settings& next) {
  apply_settings(*app_, previous, next);
}

void AppRpcHost::after_request(AppState&, const rpc::Request& request) {
  using namespace rpc::op;
  const auto& op = request.operation;
  App* app = app_.get();
  if (std::holds_alternative<TrackSet>(op) || std::holds_alternative<TrackIdle>(op)) {
    app->emit_later("activity-changed", [app] { notify_activity_changed(*app); });
  } else if (std::holds_alternative<TimerCreate>(op) || std::holds_alternative<TimerStart>(op) ||
             std::holds_alternative<TimerPause>(op) || std::holds_alternative<TimerReset>(op) ||
             std::holds_alternative<TimerRename>(op) || std::holds_alternative<TimerDelete>(op)) {
    app->emit_later("timers-changed", [app] {
      activity::TimerList timers;
      {
        // The list is read when the event runs, so it also holds changes made since the request.
        // The inner block frees the lock before listeners are told; if locking or reading fails,
        // no event is sent.
        auto guard = app->state().timers.lock(kLockPoisoned);
        if (!guard) return;
        auto list = activity::list_timers(**guard);
        if (!list) return;
        timers = std::move(*list);
      }
      notify_timers_changed(*app, timers);
    });
  } else if (op.index() >= rpc::index_of<EntryCreate>() && op.index() <= rpc::index_of<EntriesRebuild>()) {
    // The test is a range of variant positions: an alternative placed between EntryCreate and
    // EntriesRebuild emits this event too, and an entry operation placed outside them does not.
    app->emit_later("entries-changed", [app] { notify_entries_changed(*app); });
  }
}

}  // namespace lib
