#include "platform/wayland/wlroots_desktop.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform::wayland {

util::Result<std::unique_ptr<WlrootsDesktop>, std::string> WlrootsDesktop::open(
    const char* display_name, std::chrono::milliseconds idle_timeout, IdleWatch::Clock idle_clock) {
  auto connection = DisplayConnection::connect(display_name);
  if (!connection) {
    return std::unexpected(
        "no Wayland compositor answers on this session's display: start Hourlark inside your desktop "
        "session");
  }
  auto toplevels = ForeignToplevels::create(*connection);
  if (!toplevels) {
    return std::unexpected(
        "this Wayland compositor does not let Hourlark read the window in front: use an X11 session, or a "
        "compositor that offers the wlroots foreign-toplevel protocol");
  }
  auto idle = IdleWatch::create(*connection, idle_timeout, std::move(idle_clock));
  connection->start();
  return std::unique_ptr<WlrootsDesktop>(
      new WlrootsDesktop(std::move(connection), std::move(toplevels), std::move(idle)));
}

WlrootsDesktop::WlrootsDesktop(std::unique_ptr<DisplayConnection> connection,
                               std::unique_ptr<ForeignToplevels> toplevels, std::unique_ptr<IdleWatch> idle)
    : connection_(std::move(connection)), toplevels_(std::move(toplevels)), idle_(std::move(idle)) {}

WlrootsDesktop::~WlrootsDesktop() {
  // No listener may run while the list and the watch go away.
  connection_->stop();
}

std::optional<activity::CaptureSample> WlrootsDesktop::foreground() {
  if (lost()) return std::nullopt;
  auto window = toplevels_->active();
  if (!window) return std::nullopt;
  // The app id plays the part of the X11 class; Wayland gives no process id.
  auto name = names_.lookup(window->app_id, "", std::nullopt);
  if (!name) return std::nullopt;
  return activity::CaptureSample{
      .app = name->display_name,
      .title = window->title,
      .bundle_id = name->identifier,
      .present = window->fullscreen,
  };
}

bool WlrootsDesktop::lost() { return connection_->lost() || toplevels_->finished(); }

std::optional<std::uint64_t> WlrootsDesktop::idle_ms() {
  if (idle_ == nullptr || lost()) return std::nullopt;
  return idle_->idle_ms();
}

}  // namespace platform::wayland
