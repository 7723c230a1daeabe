#include "platform/desktop_sources.h"

#include <gtest/gtest.h>

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform {
namespace {

TEST(ChooseFamily, TheSessionDecidesAndXWaylandIsNeverTheDesktop) {
  struct Case {
    const char* name;
    SessionFacts facts;
    Family family;
  };
  const Case cases[] = {
      {"X11 session", {.session_type = "x11", .x11_display = ":0"}, Family::kX11},
      {"X11 session with a stray Wayland display",
       {.session_type = "x11", .wayland_display = "wayland-1", .x11_display = ":0"},
       Family::kX11},
      {"no session type, only DISPLAY (startx, Xvfb)", {.x11_display = ":99"}, Family::kX11},
      {"tty session running X", {.session_type = "tty", .x11_display = ":1"}, Family::kX11},
      {"sway with XWayland",
       {.session_type = "wayland",
        .wayland_display = "wayland-1",
        .x11_display = ":0",
        .current_desktop = "sway"},
       Family::kWlroots},
      {"Wayland display without a session type, XWayland beside it",
       {.wayland_display = "wayland-1", .x11_display = ":0"},
       Family::kWlroots},
      {"Wayland session type, no display named yet", {.session_type = "wayland"}, Family::kWlroots},
      {"Plasma",
       {.session_type = "wayland", .wayland_display = "wayland-0", .current_desktop = "KDE"},
       Family::kKWin},
      {"Ubuntu's GNOME",
       {.session_type = "wayland", .wayland_display = "wayland-0", .current_desktop = "ubuntu:GNOME"},
       Family::kGnome},
      {"GNOME Classic",
       {.session_type = "wayland", .wayland_display = "wayland-0", .current_desktop = "GNOME-Classic:GNOME"},
       Family::kGnome},
      {"a desktop named like GNOME is not GNOME",
       {.session_type = "wayland", .wayland_display = "wayland-0", .current_desktop = "GNOMEish"},
       Family::kWlroots},
      {"Plasma on X11 reads X11",
       {.session_type = "x11", .x11_display = ":0", .current_desktop = "KDE"},
       Family::kX11},
  };
  for (const Case& c : cases) {
    const FamilyChoice choice = choose_family(c.facts);
    EXPECT_EQ(choice.family, c.family) << c.name;
    EXPECT_TRUE(choice.reason.empty()) << c.name;
  }
}

TEST(ChooseFamily, NoDisplayAtAllSaysWhy) {
  const FamilyChoice choice = choose_family({.session_type = "tty"});
  EXPECT_EQ(choice.family, Family::kNone);
  EXPECT_NE(choice.reason.find("no desktop display"), std::string::npos) << choice.reason;
}

// A desktop that cannot be read gives sources that answer nothing, never a
// guessed window or an idle time of 0, and says why. A Wayland family may
// start to answer later in the session, so it comes with a way to open it
// again; X11 and no display at all do not.
TEST(OpenDesktopSources, ADesktopThatCannotBeReadAnswersNothingAndSaysWhy) {
  struct Case {
    SessionFacts facts;
    bool tried_again;
  };
  const Case cases[] = {
      {{.session_type = "tty"}, false},
      {{.x11_display = ":4242"}, false},  // no X server there
      {{.session_type = "wayland", .wayland_display = "hourlark-no-compositor", .current_desktop = "sway"},
       true},
  };
  for (const auto& [facts, tried_again] : cases) {
    SCOPED_TRACE(facts.session_type + " " + facts.x11_display + facts.wayland_display);
    DesktopSources s = open_desktop_sources(facts);
    EXPECT_FALSE(s.info.available());
    EXPECT_FALSE(s.info.unavailable_reason.empty());
    EXPECT_FALSE(s.info.idle_readable);
    ASSERT_TRUE(s.foreground && s.idle && s.session);
    EXPECT_FALSE(s.foreground->foreground());
    EXPECT_FALSE(s.idle->idle_ms());
    ASSERT_EQ(static_cast<bool>(s.reopen), tried_again);
    if (!tried_again) continue;
    const FamilySources again = s.reopen();
    EXPECT_FALSE(again.foreground);
    EXPECT_EQ(again.unavailable_reason, s.info.unavailable_reason);
  }
}

}  // namespace
}  // namespace platform
