#include "platform/desktop_sources.h"

#include <cstdlib>
#include <string_view>

#include "platform/fake_desktop.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/kwin/kwin_foreground.h"
#include "platform/linux/chime.h"
#include "platform/linux/session_presence.h"
#include "platform/x11/x11_desktop.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform {

namespace {

// The session side of a desktop object that the foreground source owns.
class BorrowedSession final : public SessionSource {
 public:
  explicit BorrowedSession(SessionSource& source) : source_(source) {}
  bool screen_unavailable() override { return source_.screen_unavailable(); }

 private:
  SessionSource& source_;
};

bool desktop_is(std::string_view name) {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktops == nullptr) return false;
  // A colon-separated list ("ubuntu:GNOME", "KDE").
  for (std::string_view rest = desktops; !rest.empty();) {
    const auto colon = rest.find(':');
    if (rest.substr(0, colon) == name) return true;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return false;
}

// KDE Plasma and GNOME Shell, through our KWin script and our shell
// extension; false when the session is neither or its desktop does not answer.
bool open_shell_sources(DesktopSources& s) {
  if (desktop_is("KDE")) {
    auto kwin = kwin::KWinForeground::open();
    if (!kwin) return false;
    s.foreground = std::move(*kwin);
    s.no_idle = std::make_unique<FakeIdle>();
    s.idle = s.no_idle.get();
    s.session = std::make_unique<linux_desktop::SessionPresence>();
    return true;
  }
  if (desktop_is("GNOME")) {
    auto gnome = gnome::GnomeDesktop::open();
    if (!gnome) return false;
    s.idle = gnome.get();
    s.session = std::make_unique<BorrowedSession>(*gnome);
    s.foreground = std::move(gnome);
    return true;
  }
  return false;
}

}  // namespace

DesktopSources open_desktop_sources() {
  DesktopSources s;
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const bool wayland = type != nullptr && std::string_view(type) == "wayland";
  if (wayland && open_shell_sources(s)) {
    s.support = linux_desktop::capture_support(false);
    s.chime = linux_desktop::CanberraChime::open();
    return s;
  }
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
