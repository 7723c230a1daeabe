/*
 * Picks a monitor, then works out the panel's offset from its top left corner on each axis.
 * Offsets are computed in physical pixels and added to the monitor's origin, while the size passes
 * through unscaled.
 */
#include "shell/reminder_placement.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

// The right and bottom edges are exclusive, so a pointer on the border of two adjoining monitors
// matches just one. Without a match the first monitor is used.
const pulse::Monitor* monitor_under(const std::vector<pulse::Monitor>& monitors,
                                    std::optional<std::pair<double, double>> pointer) {
  if (monitors.empty()) return nullptr;
  if (pointer) {
    for (const auto& m : monitors) {
      const auto& b = m.bounds;
      if (pointer->first >= b.x && pointer->first < b.x + b.width && pointer->second >= b.y &&
          pointer->second < b.y + b.height)
        return &m;
    }
  }
  return &monitors.front();
}

}  // namespace

std::optional<pulse::Placement> place_reminder(double width, double height,
                                               settings::NotificationPlacement where,
                                               const std::vector<pulse::Monitor>& monitors,
                                               std::optional<std::pair<double, double>> pointer) {
  const pulse::Monitor* m = monitor_under(monitors, pointer);
  if (m == nullptr) return std::nullopt;
  const double s = m->scale;
  const double margin = kReminderMargin * s;
  // The space left beside the panel, negative when it is larger than the monitor. At scale 2, a
  // panel 360 wide on 1920 pixels leaves 1200.
  const double free_x = m->bounds.width - width * s;
  const double free_y = m->bounds.height - height * s;
  // With 1200 free and a margin of 24, near gives 24 and far 1176. With 10 free and a margin of
  // 12, near gives 10 and far 0, so the panel still fits. Negative space gives 0 for both, which
  // keeps the top left corner on the monitor.
  const auto near = [&](double free) { return std::min(margin, std::max(free, 0.0)); };
  const auto far = [&](double free) { return std::max(free - margin, 0.0); };
  double dx = 0, dy = 0;
  using P = settings::NotificationPlacement;
  switch (where) {
    case P::TopLeft:
      dx = near(free_x), dy = near(free_y);
      break;
    case P::TopRight:
      dx = far(free_x), dy = near(free_y);
      break;
    case P::TopCenter:
      dx = std::max(free_x / 2, 0.0), dy = near(free_y);
      break;
    case P::BottomLeft:
      dx = near(free_x), dy = far(free_y);
      break;
    case P::BottomRight:
      dx = far(free_x), dy = far(free_y);
      break;
  }
  return pulse::Placement{.x = std::llround(m->bounds.x + dx),
                          .y = std::llround(m->bounds.y + dy),
                          .width = width,
                          .height = height};
}

}  // namespace shell
