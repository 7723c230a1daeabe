// The status item's texts and menu, as plain data: the title that counts the
// stopwatches, the menu items built from the stopwatch list, and what a menu
// choice does. The desktop shell's indicator shows them; pure functions except
// on_tray_menu_event, which runs on the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/timers.h"
#include "app/app.h"

namespace lib {

// "Hourlark — no trackers", "Hourlark — nothing running, {n} paused",
// "Hourlark — {n} running" or "Hourlark — {r} running, {p} paused"; while
// capture cannot record, its problem comes first: "Hourlark — capture
// unavailable: {reason}; no trackers".
std::string format_tray_title(const activity::TimerList& timers, std::string_view capture_problem = {});

struct TrayMenuItem {
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
  bool operator==(const TrayMenuItem&) const = default;
};

inline constexpr const char* kShowPulseId = "show-pulse";
inline constexpr std::size_t kMenuLabelScalars = 32;

// "Show pulse" (the indicator has no click), one "Pause {label}" per running
// stopwatch or the disabled "Nothing running", a separator, "Open Hourlark",
// "Quit Hourlark". Labels longer than 32 characters are cut and end in "…".
std::vector<TrayMenuItem> tray_menu_items(const activity::TimerList& timers);

// What a menu choice does: "pause:{id}" pauses that stopwatch, "quit" asks
// the program to exit with 0, "open-window" and "show-pulse" call `open_window`
// and `show_pulse` (the shell's windows). Anything else does nothing.
struct TrayActions {
  std::function<void()> open_window;
  std::function<void()> show_pulse;
};
void on_tray_menu_event(App& app, std::string_view id, const TrayActions& actions);

}  // namespace lib
