#include "app/apply_settings.h"

#include "activity/timers.h"
#include "app/notifiers.h"
#include "breaks/shared.h"
#include "shell/desktop.h"

namespace lib {

namespace {

// The status item follows trayEnabled; an unreadable stopwatch list leaves
// it as it is.
void apply_status_item(App& app, bool enabled) {
  Desktop* desktop = app.desktop();
  if (desktop == nullptr) return;
  activity::TimerList timers;
  {
    auto store = app.state().timers.lock(kLockPoisoned);
    if (!store) return;
    auto list = activity::list_timers(**store);
    if (!list) return;
    timers = std::move(*list);
  }
  desktop->set_status_item(enabled, timers);
}

// An open reminder panel moves to the corner now named, at the size its page
// asked for last; one never sized yet stays where it is.
void place_reminder_panel(App& app) {
  if (!app.breaks || !app.breaks->panel || !app.breaks->panel->exists()) return;
  std::optional<std::pair<double, double>> size;
  if (auto surface = app.breaks->surface.lock(kLockPoisoned)) size = (*surface)->size;
  if (size) app.breaks->panel->place(size->first, size->second, false);
}

}  // namespace

void apply_settings(App& app, const settings::Settings& previous, const settings::Settings& next,
                    EventTiming timing) {
  if (previous.trayEnabled != next.trayEnabled) apply_status_item(app, next.trayEnabled);
  if (previous.notificationPlacement != next.notificationPlacement) place_reminder_panel(app);
  // The sweep reads the saved retention itself, on the retention worker.
  if (previous.retentionDays != next.retentionDays) app.request_retention_sweep();
  const bool hours_changed = !(previous.trackingHours == next.trackingHours);
  if (hours_changed) {
    auto store = app.state().lock_store();
    if (store) (*store)->set_tracking_hours(next.trackingHours);
  }
  App* owner = &app;
  auto settings_changed = [owner, payload = next.to_ordered_value()] {
    owner->emit("settings-changed", payload);
  };
  auto activity_changed = [owner] { notify_activity_changed(*owner); };
  // The activity seen under the new hours goes out before the settings that
  // caused it.
  if (timing == EventTiming::Now) {
    if (hours_changed) activity_changed();
    settings_changed();
  } else {
    if (hours_changed) app.emit_later("activity-changed", std::move(activity_changed));
    app.emit_later("settings-changed", std::move(settings_changed));
  }
}

}  // namespace lib
