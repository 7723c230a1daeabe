#include "platform/desktop_sources.h"

#include <cstdlib>
#include <string_view>

#include "platform/fake_desktop.h"
#include "platform/linux/chime.h"
#include "platform/linux/session_presence.h"
#include "platform/x11/x11_desktop.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform {

DesktopSources open_desktop_sources() {
  DesktopSources s;
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const bool wayland = type != nullptr && std::string_view(type) == "wayland";
  std::unique_ptr<x11::X11Desktop> x11 = wayland ? nullptr : x11::X11Desktop::open();
  s.support = linux_desktop::capture_support(x11 != nullptr);
  if (x11) {
    s.idle = x11.get();
    s.foreground = std::move(x11);
  } else {
    s.foreground = std::make_unique<FakeForeground>();
    s.no_idle = std::make_unique<FakeIdle>();
    s.idle = s.no_idle.get();
  }
  s.session = std::make_unique<linux_desktop::SessionPresence>();
  s.chime = linux_desktop::CanberraChime::open();
  return s;
}

}  // namespace platform
