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
};

// Milliseconds since the last keyboard or pointer input; 0 when unknown.
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  virtual std::uint64_t idle_ms() = 0;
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

}  // namespace platform
