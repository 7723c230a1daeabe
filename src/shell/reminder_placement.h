// Where the reminder panel goes: the corner or edge of the display under the
// mouse pointer that the notificationPlacement setting names, 12 points from
// the display's edges (less when the panel barely fits). Pure; any thread.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "pulse/pulse_panel.h"
#include "settings/settings.h"

namespace shell {

inline constexpr double kReminderMargin = 12;

// `monitors` in physical pixels, the main one first; `pointer` in physical
// pixels. Nothing when there is no monitor at all. The size stays in
// logical points.
std::optional<pulse::Placement> place_reminder(double width, double height,
                                               settings::NotificationPlacement where,
                                               const std::vector<pulse::Monitor>& monitors,
                                               std::optional<std::pair<double, double>> pointer);

}  // namespace shell
