/*
 * Turns the stopwatch list into the status item's title and menu, and turns a chosen menu id back
 * into an action. tray_menu_items and on_tray_menu_event share the id texts: what follows "pause:"
 * is the stopwatch's own id, so a change to an id must be made in both. The ids of the separator
 * and of "nothing-running" match no branch, so choosing them does nothing.
 */
#include "pulse/tray.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "pulse/stopwatches.h"
#include "util/unicode.h"

namespace lib {

namespace {

std::string timer_phrase(const activity::TimerList& timers) {
  const std::size_t n = timers.size();
  const std::size_t r = static_cast<std::size_t>(std::ranges::count_if(timers, &activity::Timer::running));
  // Tested first, because r == 0 holds for an empty list too and would read "nothing running, 0
  // paused".
  if (n == 0) return "no trackers";
  if (r == 0) return fmt::format("nothing running, {} paused", n);
  if (r == n) return fmt::format("{} running", n);
  return fmt::format("{} running, {} paused", r, n - r);
}

}  // namespace

std::string format_tray_title(const activity::TimerList& timers, std::string_view capture_problem) {
  if (capture_problem.empty()) return "Hourlark — " + timer_phrase(timers);
  return fmt::format("Hourlark — {}; {}", capture_problem, timer_phrase(timers));
}

std::vector<TrayMenuItem> tray_menu_items(const activity::TimerList& timers) {
  std::vector<TrayMenuItem> items{{kShowPulseId, "Show pulse", true}};
  bool any = false;
  for (const auto& t : timers) {
    if (!t.running()) continue;
    any = true;
    std::string label(util::truncate_scalars(t.label, kMenuLabelScalars));
    // Counts the uncut label: 40 characters become 32 plus "…", exactly 32 stay as they are.
    if (util::count_scalars(t.label) > kMenuLabelScalars) label += "…";
    items.push_back({"pause:" + t.id, "Pause " + label, true});
  }
  if (!any) items.push_back({"nothing-running", "Nothing running", false});
  items.push_back({"", "", true});
  items.push_back({"open-window", "Open Hourlark", true});
  items.push_back({"quit", "Quit Hourlark", true});
  return items;
}

void on_tray_menu_event(App& app, std::string_view id, const TrayActions& actions) {
  if (id.starts_with("pause:") && id.size() >= 6) {
    const std::string_view timer = id.substr(6);
    if (auto paused = pause_timer_and_notify(app, timer); !paused) {
      std::fputs(fmt::format("could not pause {} from the tray: {}\n", timer, paused.error()).c_str(),
                 stderr);
    }
  } else if (id == "quit") {
    app.request_exit(0);
  } else if (id == "open-window") {
    // Calling an empty std::function throws, so an action left unset is skipped.
    if (actions.open_window) actions.open_window();
  } else if (id == kShowPulseId) {
    if (actions.show_pulse) actions.show_pulse();
  }
}

}  // namespace lib
