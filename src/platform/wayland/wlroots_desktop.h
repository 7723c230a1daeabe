// The wlroots desktop (sway, Hyprland, river, Wayfire, labwc): the window in
// front from the compositor's window list, the idle time from its idle
// notifications, both kept up to date by the connection's own event thread.
// foreground() and idle_ms() only read what the listeners stored, so every
// call answers at once whatever the compositor does. Opened by the main
// thread at start-up, or later by the capture thread when the compositor did
// not answer yet; read by the capture thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/linux/app_names.h"
#include "platform/wayland/display_connection.h"
#include "platform/wayland/foreign_toplevels.h"
#include "platform/wayland/idle_watch.h"
#include "util/result.h"

namespace platform::wayland {

class WlrootsDesktop final : public ForegroundSource, public IdleSource {
 public:
  // The compositor at `display_name` (WAYLAND_DISPLAY when null), or why its
  // windows cannot be read. `idle_timeout` and `idle_clock` are for tests.
  static util::Result<std::unique_ptr<WlrootsDesktop>, std::string> open(
      const char* display_name = nullptr, std::chrono::milliseconds idle_timeout = kIdleTimeout,
      IdleWatch::Clock idle_clock = nullptr);
  ~WlrootsDesktop() override;

  std::optional<activity::CaptureSample> foreground() override;
  bool lost() override;
  // None without an idle protocol and once the compositor is gone.
  std::optional<std::uint64_t> idle_ms() override;

  // Whether the compositor offers an idle protocol at all.
  bool reads_idle() const { return idle_ != nullptr; }
  // Tests wait on the compositor's notifications through it; may be null.
  const IdleWatch* idle_watch() const { return idle_.get(); }

 private:
  WlrootsDesktop(std::unique_ptr<DisplayConnection> connection, std::unique_ptr<ForeignToplevels> toplevels,
                 std::unique_ptr<IdleWatch> idle);

  // Declared first so that it is destroyed last: the objects below are
  // proxies on its display.
  std::unique_ptr<DisplayConnection> connection_;
  std::unique_ptr<ForeignToplevels> toplevels_;
  std::unique_ptr<IdleWatch> idle_;
  linux_desktop::AppNames names_;
};

}  // namespace platform::wayland
