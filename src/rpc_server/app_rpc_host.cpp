#include "rpc_server/app_rpc_host.h"

#include <errno.h>
#include <time.h>

#include <thread>

#include "app/notifiers.h"
#include "breaks/break_commands.h"
#include "capture/sessions.h"
#include "rpc/operation.h"

namespace lib {

namespace {

// Sleeps the whole span even when signals interrupt it.
void sleep_ms(int ms) {
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

void AppRpcHost::open_app(bool) {
  // Headless: there is no main window to show; window failures are never
  // reported to the peer.
}

void AppRpcHost::quit_app() {
  AppHandle app = app_;
  try {
    std::thread([app] {
      sleep_ms(kQuitDelayMs);
      app->request_exit(0);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to wait in: quit at once rather than not at all.
    app->request_exit(0);
  }
}

std::expected<void, std::string> AppRpcHost::start_focus(const std::optional<std::string>& label) {
  return begin_session(*app_, activity::kKindFocus, label);
}

std::expected<void, std::string> AppRpcHost::stop_focus() { return end_session(*app_); }

std::optional<json::SortedValue> AppRpcHost::break_status() {
  auto state = breaks::build_break_state(*app_);
  if (!state) return std::nullopt;
  return json::sorted(breaks::break_state_json(*state));
}

void AppRpcHost::settings_changed(const settings::Settings& previous, const settings::Settings& next) {
  apply_settings(*app_, previous, next);
}

void AppRpcHost::after_request(AppState& state, const rpc::Request& request) {
  using namespace rpc::op;
  const auto& op = request.operation;
  if (std::holds_alternative<TrackSet>(op) || std::holds_alternative<TrackIdle>(op)) {
    notify_activity_changed(*app_);
  } else if (std::holds_alternative<TimerCreate>(op) || std::holds_alternative<TimerStart>(op) ||
             std::holds_alternative<TimerPause>(op) || std::holds_alternative<TimerReset>(op) ||
             std::holds_alternative<TimerRename>(op) || std::holds_alternative<TimerDelete>(op)) {
    activity::TimerList timers;
    {
      auto guard = state.timers.lock(kLockPoisoned);
      if (!guard) return;
      auto list = activity::list_timers(**guard);
      if (!list) return;
      timers = std::move(*list);
    }
    notify_timers_changed(*app_, timers);
  } else if (op.index() >= rpc::index_of<EntryCreate>() && op.index() <= rpc::index_of<EntriesRebuild>()) {
    notify_entries_changed(*app_);
  }
}

void apply_settings(App& app, const settings::Settings&, const settings::Settings& next) {
  {
    auto store = app.state().lock_store();
    if (store) (*store)->tracking_hours = next.trackingHours;
  }
  app.emit("settings-changed", next.to_ordered_value());
  notify_activity_changed(app);
}

}  // namespace lib
