// The desktop facilities this machine offers, chosen once at start-up: the
// X11 window in front and idle time when an X11 display answers (a Wayland
// session's XWayland windows are not enough, so Wayland gets none), logind and
// the screen saver for the session, libcanberra for the chime. Missing ones
// are replaced by sources that report nothing. Main thread, at start-up.
#pragma once

#include <memory>

#include "platform/desktop.h"

namespace platform {

struct DesktopSources {
  std::unique_ptr<ForegroundSource> foreground;
  IdleSource* idle = nullptr;  // owned by `foreground` or `no_idle`
  std::unique_ptr<IdleSource> no_idle;
  std::unique_ptr<SessionSource> session;
  std::unique_ptr<Chime> chime;  // may be null
  CaptureSupport support;
};

DesktopSources open_desktop_sources();

}  // namespace platform
