// The desktop facilities this machine offers, chosen once at start-up by the
// main thread before the capture thread starts.
//
// The window in front and the idle time come from one source family, picked
// from what the session says of itself (XDG_SESSION_TYPE, WAYLAND_DISPLAY,
// DISPLAY, XDG_CURRENT_DESKTOP) and then from what the display offers: X11 in
// an X11 session; in a Wayland session KWin's script on KDE Plasma, our
// extension on GNOME Shell, the wlroots protocols elsewhere. A Wayland
// session's XWayland is never read as if it were the desktop: it shows only
// X clients. When the family cannot read (an unknown compositor, GNOME
// without the extension, no display) the sources answer nothing and `info`
// says why, so that nothing is recorded that was not observed and every
// place that shows the capture state can say so. A Wayland family that
// cannot read yet (KWin's scripting interface or the compositor not up at
// login, the extension not enabled yet) comes with `reopen`, which the
// capture thread calls every so often until the family reads; the family
// itself is not chosen again. The session (lock, screen
// saver) comes from logind and the screen saver unless the family brings its
// own; the chime from libcanberra.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

// What the session says of itself, read from the environment.
struct SessionFacts {
  std::string session_type;     // XDG_SESSION_TYPE ("x11", "wayland", "tty", or empty)
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string x11_display;      // DISPLAY
  std::string current_desktop;  // XDG_CURRENT_DESKTOP, e.g. "KDE", "ubuntu:GNOME", "sway"
};
SessionFacts session_facts_from_environment();

enum class Family { kNone, kX11, kWlroots, kKWin, kGnome };

// The family to try for this session, or kNone with the reason none applies.
struct FamilyChoice {
  Family family = Family::kNone;
  std::string reason;
  bool operator==(const FamilyChoice&) const = default;
};
FamilyChoice choose_family(const SessionFacts& facts);

// What one family's opener gives: its sources, or the reason it cannot read
// the window in front (then `foreground` is null). `idle` may be null when the
// family reads windows but not the idle time; `session` null keeps logind and
// the screen saver. Shared pointers so one object may be both sources.
struct FamilySources {
  std::string source;  // one of the kSource names of desktop.h
  std::shared_ptr<ForegroundSource> foreground;
  std::shared_ptr<IdleSource> idle;
  std::unique_ptr<SessionSource> session;
  std::string unavailable_reason;
};

struct DesktopSources {
  // Never null: when the family cannot read, sources that answer none.
  std::shared_ptr<ForegroundSource> foreground;
  std::shared_ptr<IdleSource> idle;
  std::unique_ptr<SessionSource> session;
  std::unique_ptr<Chime> chime;  // may be null
  CaptureSourceInfo info;
  // While the chosen family cannot read and may later: opens it again, as
  // bounded as the first attempt. Empty when trying again cannot help (X11,
  // no display) or the family reads. Called on the capture thread.
  std::function<FamilySources()> reopen;
};

DesktopSources open_desktop_sources();
DesktopSources open_desktop_sources(const SessionFacts& facts);

}  // namespace platform
