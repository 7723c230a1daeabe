#include "platform/wayland/wayland_idle.h"

namespace platform::wayland {

std::unique_ptr<WaylandIdle> WaylandIdle::open(const char* display_name, std::chrono::milliseconds timeout,
                                               IdleWatch::Clock clock) {
  auto connection = DisplayConnection::connect(display_name);
  if (!connection) return nullptr;
  auto idle = IdleWatch::create(*connection, timeout, std::move(clock));
  if (!idle) return nullptr;
  connection->start();
  return std::unique_ptr<WaylandIdle>(new WaylandIdle(std::move(connection), std::move(idle)));
}

WaylandIdle::WaylandIdle(std::unique_ptr<DisplayConnection> connection, std::unique_ptr<IdleWatch> idle)
    : connection_(std::move(connection)), idle_(std::move(idle)) {}

WaylandIdle::~WaylandIdle() {
  // No listener may run while the watch goes away.
  connection_->stop();
}

std::optional<std::uint64_t> WaylandIdle::idle_ms() {
  if (connection_->lost()) return std::nullopt;
  return idle_->idle_ms();
}

}  // namespace platform::wayland
