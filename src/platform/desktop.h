// The desktop facilities the tracking runtime reads, one narrow interface per
// facility, so the capture loop and the break machinery never know which
// desktop (or which test fake) answers. Every call is bounded: it answers in
// a short time even when the peer behind it hangs. Implementations are used
// by one thread at a time (the capture thread; the chime from whichever
// thread carries out a break action).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "activity/capture.h"

namespace platform {

// The application in front: its name, focused window title, stable app
// identifier and whether it keeps the display awake. None when nothing usable
// is in front (no display, no active window, a window without a name).
class ForegroundSource {
 public:
  virtual ~ForegroundSource() = default;
  virtual std::optional<activity::CaptureSample> foreground() = 0;
  // True once the connection to the desktop (the X server, the compositor,
  // the session bus peer) is gone for good: every later foreground() answers
  // none. The capture loop then closes the open segment at its last tick and
  // ends the program, or goes on without a desktop when started in the
  // background. Stays false for a peer that is only slow.
  virtual bool lost() { return false; }
};

// Milliseconds since the last keyboard or pointer input; none when it could
// not be read this time (a busy or hung peer, no idle facility). Unknown is
// never reported as 0: that would read as "the user is active".
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  virtual std::optional<std::uint64_t> idle_ms() = 0;
};

// Whether the user cannot see the screen: locked, the session not the active
// one, or the screen saver running.
class SessionSource {
 public:
  virtual ~SessionSource() = default;
  virtual bool screen_unavailable() = 0;
};

// The break chime; never waits for the sound.
class Chime {
 public:
  virtual ~Chime() = default;
  virtual void play() = 0;
};

// What check_permissions and kelo report about capture on this desktop.
struct CaptureSupport {
  std::string session_type;      // "x11", "wayland", "tty" or "unknown"
  bool display_answers = false;  // an X11 display is reachable
};

// Names of the source families, as the status and the settings screen show them.
inline constexpr const char* kSourceX11 = "X11";
inline constexpr const char* kSourceWlroots = "wlroots";
inline constexpr const char* kSourceKWin = "KWin";
inline constexpr const char* kSourceGnome = "GNOME extension";

// Which source family reads the window in front, chosen once at start. Exactly
// one of the two is set: `source` (one of the names above) when windows can be
// read, else `unavailable_reason`, a sentence saying why none can and what the
// user can do, shown as "capture unavailable: <reason>".
struct CaptureSourceInfo {
  std::string source;
  std::string unavailable_reason;
  // Whether the family can read the input idle time at all; without it the
  // break runtime does not count time as worked.
  bool idle_readable = false;

  bool available() const { return !source.empty(); }
  bool operator==(const CaptureSourceInfo&) const = default;
};

}  // namespace platform
