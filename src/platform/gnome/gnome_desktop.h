// The GNOME Shell desktop (43 and later), over the session bus: the focused
// window from Hourlark's shell extension (extension/, published on the
// shell's own connection, so only answers from the owner of org.gnome.Shell
// count), idle time from Mutter's IdleMonitor, and the lock from GNOME's
// screen saver on top of logind. Without the extension it reads no window
// and says why (unavailable_reason), and picks the extension up once the
// user enables it. Opened at start-up (main thread), or later by the capture
// thread when the shell was not ready yet; used by the capture thread
// only. Every D-Bus call is bounded by kCallTimeoutMs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/linux/app_names.h"
#include "platform/linux/session_presence.h"

namespace platform::gnome {

inline constexpr int kCallTimeoutMs = 200;
// How often a missing extension is looked for again.
inline constexpr std::chrono::seconds kExtensionRetry{10};

class GnomeDesktop final : public ForegroundSource, public IdleSource, public SessionSource {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // None when no GNOME Shell owns org.gnome.Shell on the session bus.
  static std::unique_ptr<GnomeDesktop> open(Clock clock = std::chrono::steady_clock::now);
  ~GnomeDesktop() override;

  std::optional<activity::CaptureSample> foreground() override;
  std::optional<std::uint64_t> idle_ms() override;
  bool screen_unavailable() override;

  // Why no window can be read now (the extension does not answer); none
  // while it does.
  std::optional<std::string> unavailable_reason() const;

  struct Peer;

 private:
  explicit GnomeDesktop(std::unique_ptr<Peer> peer);

  std::unique_ptr<Peer> peer_;
  linux_desktop::AppNames names_;
  linux_desktop::SessionPresence presence_;
};

}  // namespace platform::gnome
