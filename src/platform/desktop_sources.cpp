#include "platform/desktop_sources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/gnome/gnome_desktop.h"
#include "platform/kwin/kwin_foreground.h"
#include "platform/linux/chime.h"
#include "platform/linux/session_presence.h"
#include "platform/wayland/wayland_idle.h"
#include "platform/wayland/wlroots_desktop.h"
#include "platform/x11/x11_desktop.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform {

namespace {

// Sources of a desktop that cannot be read: nothing in front, idle unknown.
class NoForeground final : public ForegroundSource {
 public:
  std::optional<activity::CaptureSample> foreground() override { return std::nullopt; }
  // The windows' display can still go away.
  bool lost() override { return x11::display_gone(); }
};

class NoIdle final : public IdleSource {
 public:
  std::optional<std::uint64_t> idle_ms() override { return std::nullopt; }
};

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Whether the colon-separated XDG_CURRENT_DESKTOP names `name`.
bool desktop_is(std::string_view desktops, std::string_view name) {
  const std::string all = lower(desktops);
  std::string_view rest = all;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    if (rest.substr(0, colon) == name) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

FamilySources open_x11(const SessionFacts& facts) {
  std::shared_ptr<x11::X11Desktop> x11 =
      x11::X11Desktop::open(facts.x11_display.empty() ? nullptr : facts.x11_display.c_str());
  if (!x11) {
    return {.unavailable_reason = "the X11 display " + facts.x11_display +
                                  " does not answer: start Hourlark inside your desktop session"};
  }
  return {.source = kSourceX11, .foreground = x11, .idle = x11};
}

// ---- Wayland families: each opener is the one place its layer plugs in. ----

// wlroots compositors (sway, Hyprland, river, Wayfire, labwc): the
// foreign-toplevel protocol for windows, ext-idle-notify (or KDE's idle
// protocol) for idle. Also the answer for any other compositor: it either
// offers these protocols or cannot be read.
FamilySources open_wlroots(const SessionFacts& facts) {
  auto opened =
      wayland::WlrootsDesktop::open(facts.wayland_display.empty() ? nullptr : facts.wayland_display.c_str());
  if (!opened) return {.unavailable_reason = opened.error()};
  std::shared_ptr<wayland::WlrootsDesktop> wl = std::move(*opened);
  std::shared_ptr<IdleSource> idle;
  if (wl->reads_idle()) idle = wl;
  return {.source = kSourceWlroots, .foreground = wl, .idle = std::move(idle)};
}

// KDE Plasma: our KWin script, loaded through KWin's scripting interface,
// for the window; KWin's idle notifications on a Wayland connection of their
// own for idle.
FamilySources open_kwin(const SessionFacts& facts) {
  auto kwin = kwin::KWinForeground::open();
  if (!kwin) {
    return {.unavailable_reason = "KWin's scripting interface does not answer (" + kwin.error() +
                                  "): log in to an X11 session to record applications and windows"};
  }
  std::shared_ptr<IdleSource> idle =
      wayland::WaylandIdle::open(facts.wayland_display.empty() ? nullptr : facts.wayland_display.c_str());
  return {.source = kSourceKWin,
          .foreground = std::shared_ptr<ForegroundSource>(std::move(*kwin)),
          .idle = std::move(idle)};
}

// The session side of the GNOME source, which the foreground source owns.
class SharedSession final : public SessionSource {
 public:
  explicit SharedSession(std::shared_ptr<gnome::GnomeDesktop> desktop) : desktop_(std::move(desktop)) {}
  bool screen_unavailable() override { return desktop_->screen_unavailable(); }

 private:
  std::shared_ptr<gnome::GnomeDesktop> desktop_;
};

// GNOME Shell: our extension, which publishes the focused window on the bus.
FamilySources open_gnome(const SessionFacts&) {
  std::shared_ptr<gnome::GnomeDesktop> gnome = gnome::GnomeDesktop::open();
  if (!gnome) {
    return {.unavailable_reason =
                "GNOME Shell does not give the focused window to other programs: log in "
                "to an X11 session to record applications and windows"};
  }
  if (auto reason = gnome->unavailable_reason()) return {.unavailable_reason = *reason};
  return {.source = kSourceGnome,
          .foreground = gnome,
          .idle = gnome,
          .session = std::make_unique<SharedSession>(gnome)};
}

}  // namespace

SessionFacts session_facts_from_environment() {
  return {.session_type = env("XDG_SESSION_TYPE"),
          .wayland_display = env("WAYLAND_DISPLAY"),
          .x11_display = env("DISPLAY"),
          .current_desktop = env("XDG_CURRENT_DESKTOP")};
}

FamilyChoice choose_family(const SessionFacts& facts) {
  const std::string type = lower(facts.session_type);
  // The session type decides; without one (a session started by hand, a
  // tty) a Wayland display wins over DISPLAY, which would be its XWayland.
  const bool wayland = type == "wayland" || (type != "x11" && !facts.wayland_display.empty());
  if (wayland) {
    if (desktop_is(facts.current_desktop, "kde")) return {.family = Family::kKWin};
    if (desktop_is(facts.current_desktop, "gnome")) return {.family = Family::kGnome};
    return {.family = Family::kWlroots};
  }
  if (!facts.x11_display.empty()) return {.family = Family::kX11};
  return {.reason =
              "no desktop display was found (neither DISPLAY nor WAYLAND_DISPLAY is set): start "
              "Hourlark inside your desktop session"};
}

DesktopSources open_desktop_sources() { return open_desktop_sources(session_facts_from_environment()); }

namespace {

FamilySources open_family(const FamilyChoice& choice, const SessionFacts& facts) {
  switch (choice.family) {
    case Family::kNone:
      return {.unavailable_reason = choice.reason};
    case Family::kX11:
      return open_x11(facts);
    case Family::kWlroots:
      return open_wlroots(facts);
    case Family::kKWin:
      return open_kwin(facts);
    case Family::kGnome:
      return open_gnome(facts);
  }
  return {.unavailable_reason = choice.reason};
}

// Families that may start to read later in the same session: a compositor or
// its scripting interface that is not up yet at login, an extension enabled
// after start. An X11 display that does not answer is gone for good.
bool may_answer_later(Family family) {
  return family == Family::kWlroots || family == Family::kKWin || family == Family::kGnome;
}

}  // namespace

DesktopSources open_desktop_sources(const SessionFacts& facts) {
  const FamilyChoice choice = choose_family(facts);
  FamilySources opened = open_family(choice, facts);

  DesktopSources s;
  if (opened.foreground) {
    s.info = {.source = opened.source, .idle_readable = opened.idle != nullptr};
    s.foreground = std::move(opened.foreground);
  } else {
    s.info = {.unavailable_reason = opened.unavailable_reason};
    s.foreground = std::make_shared<NoForeground>();
    if (may_answer_later(choice.family)) {
      s.reopen = [choice, facts] { return open_family(choice, facts); };
    }
  }
  s.idle = opened.idle ? std::move(opened.idle) : std::make_shared<NoIdle>();
  s.session = opened.session ? std::move(opened.session) : std::make_unique<linux_desktop::SessionPresence>();
  s.chime = linux_desktop::CanberraChime::open();
  return s;
}

}  // namespace platform
