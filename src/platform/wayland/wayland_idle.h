// The idle time alone from a Wayland compositor whose windows are read
// another way (KWin, through our script): a connection of its own with its
// event thread, and the compositor's idle notifications. idle_ms() only reads
// what the notifications stored. Opened by the main thread at start-up; read
// by the capture thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/desktop.h"
#include "platform/wayland/display_connection.h"
#include "platform/wayland/idle_watch.h"

namespace platform::wayland {

class WaylandIdle final : public IdleSource {
 public:
  // The compositor at `display_name` (WAYLAND_DISPLAY when null); null when
  // none answers or it offers no idle protocol. `timeout` and `clock` are
  // for tests.
  static std::unique_ptr<WaylandIdle> open(const char* display_name = nullptr,
                                           std::chrono::milliseconds timeout = kIdleTimeout,
                                           IdleWatch::Clock clock = nullptr);
  ~WaylandIdle() override;

  // None once the compositor is gone.
  std::optional<std::uint64_t> idle_ms() override;
  // Tests wait on the compositor's notifications through it.
  const IdleWatch& watch() const { return *idle_; }

 private:
  WaylandIdle(std::unique_ptr<DisplayConnection> connection, std::unique_ptr<IdleWatch> idle);

  // Declared first so that it is destroyed last: the watch is a proxy on it.
  std::unique_ptr<DisplayConnection> connection_;
  std::unique_ptr<IdleWatch> idle_;
};

}  // namespace platform::wayland
