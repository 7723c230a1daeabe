// Whether the user can see the screen, from logind (the session's LockedHint
// and Active) and the desktop's screen saver (org.freedesktop.ScreenSaver
// GetActive), over D-Bus with a short time-out per call. A peer that is
// missing or fails is asked again only after a minute. Capture thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace platform::linux_desktop {

inline constexpr int kDbusTimeoutMs = 200;
inline constexpr std::chrono::seconds kRetryAfter{60};

class SessionPresence final : public SessionSource {
 public:
  SessionPresence();
  ~SessionPresence() override;
  bool screen_unavailable() override;

  struct Buses;

 private:
  std::unique_ptr<Buses> buses_;
};

// XDG_SESSION_TYPE and whether an X11 display answers; what capture can do
// on this desktop.
CaptureSupport capture_support(bool display_answers);

}  // namespace platform::linux_desktop
