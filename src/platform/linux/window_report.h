// The window in front as a compositor-side reporter tells it (the KWin script,
// the GNOME Shell extension), and the capture sample it becomes: the app's
// name from its desktop file (through AppNames), the title made valid UTF-8.
// One thread at a time (the capture thread).
#pragma once

#include <optional>
#include <string>

#include "activity/capture.h"
#include "platform/linux/app_names.h"

namespace platform::linux_desktop {

struct WindowReport {
  std::string title;
  std::string app_id;    // the desktop file's name without ".desktop"; may be empty
  std::string wm_class;  // the window's class (X11) or app id as the compositor knows it
  std::optional<long> pid;
  bool fullscreen = false;

  bool operator==(const WindowReport&) const = default;
};

// None when nothing names the window (no app id, no class, no process):
// the desktop itself, or no window at all.
std::optional<activity::CaptureSample> sample_of(const WindowReport& report, AppNames& names);

}  // namespace platform::linux_desktop
