#include "platform/wayland/wlroots_desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "testing/headless_sway.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform::wayland {
namespace {

using namespace std::chrono_literals;
using testing_support::wait_until;

// A real sway with foot windows, read through the source the program uses.
class WlrootsDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/foot")) GTEST_SKIP() << "foot is not installed";
    sway = testing_support::HeadlessSway::start();
    if (!sway) GTEST_SKIP() << "sway does not start here";
  }

  std::unique_ptr<WlrootsDesktop> open(std::chrono::milliseconds idle_timeout = kIdleTimeout) {
    auto opened =
        WlrootsDesktop::open(sway->display().c_str(), idle_timeout, [this] { return clock.load(); });
    EXPECT_TRUE(opened) << opened.error();
    return opened ? std::move(*opened) : nullptr;
  }

  std::unique_ptr<testing_support::HeadlessSway> sway;
  std::atomic<std::int64_t> clock{1'000'000};
};

TEST_F(WlrootsDesktopTest, FollowsTheActivatedWindowItsTitleAndFullScreen) {
  sway->terminal("alpha-app", "alpha title");
  sway->terminal("foot", "beta title", "rename", "beta renamed");
  auto desktop = open();
  ASSERT_TRUE(desktop);
  // Both windows are mapped once the compositor can focus each by title.
  ASSERT_TRUE(wait_until([&] { return sway->focus("alpha title") && sway->focus("beta title"); }));

  struct Step {
    const char* what;
    std::function<bool()> act;
    std::optional<activity::CaptureSample> expected;
  };
  const Step steps[] = {
      {"a window without a desktop file is named by its app id", [&] { return sway->focus("alpha title"); },
       activity::CaptureSample{.app = "alpha-app", .title = "alpha title", .bundle_id = "alpha-app"}},
      {"an app id with a desktop file takes its name", [&] { return sway->focus("beta title"); },
       activity::CaptureSample{.app = "Foot", .title = "beta title", .bundle_id = "foot"}},
      {"a new title of the window in front",
       [&] {
         sway->rename("rename");
         return true;
       },
       activity::CaptureSample{.app = "Foot", .title = "beta renamed", .bundle_id = "foot"}},
      {"full screen keeps the display awake", [&] { return sway->msg("fullscreen enable"); },
       activity::CaptureSample{.app = "Foot", .title = "beta renamed", .bundle_id = "foot", .present = true}},
      {"an empty workspace has nothing in front", [&] { return sway->msg("workspace 2"); }, std::nullopt},
      {"back to a window", [&] { return sway->msg("workspace 1"); },
       activity::CaptureSample{.app = "Foot", .title = "beta renamed", .bundle_id = "foot", .present = true}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act());
    EXPECT_TRUE(wait_until([&] { return desktop->foreground() == step.expected; }))
        << "in front: " << (desktop->foreground() ? desktop->foreground()->title : "nothing");
  }
  EXPECT_FALSE(desktop->lost());
}

TEST_F(WlrootsDesktopTest, IdleCountsFromTheLastInputAndEndsAtTheNext) {
  sway->terminal("alpha-app", "alpha title");
  auto desktop = open(200ms);
  ASSERT_TRUE(desktop);
  ASSERT_TRUE(desktop->reads_idle()) << "sway offers an idle protocol";
  const IdleWatch& watch = *desktop->idle_watch();
  // sway 1.7 has only KDE's protocol; later wlroots adds the standard one.
  EXPECT_TRUE(watch.protocol() == "org_kde_kwin_idle" || watch.protocol() == "ext-idle-notify-v1");

  // No input device, so no input: the compositor says idle after the timeout.
  ASSERT_TRUE(wait_until([&] { return watch.idle(); }));
  clock += 7'000;
  EXPECT_EQ(desktop->idle_ms(), 7'200u) << "the timeout plus the time since the notification";

  // Pointer motion through the compositor's own seat command is input.
  ASSERT_TRUE(sway->input());
  ASSERT_TRUE(wait_until([&] { return !watch.idle(); }));
  EXPECT_EQ(desktop->idle_ms(), 0u);
}

TEST_F(WlrootsDesktopTest, ACompositorThatGoesAwayIsLostAndAnswersNothing) {
  sway->terminal("alpha-app", "alpha title");
  auto desktop = open();
  ASSERT_TRUE(desktop);
  ASSERT_TRUE(wait_until([&] { return desktop->foreground().has_value(); }));
  sway->kill_compositor();
  ASSERT_TRUE(wait_until([&] { return desktop->lost(); }));
  EXPECT_EQ(desktop->foreground(), std::nullopt);
  EXPECT_EQ(desktop->idle_ms(), std::nullopt) << "an idle time that cannot be read is unknown, not 0";
}

TEST(WlrootsDesktopOpen, WithoutACompositorSaysWhy) {
  testing_support::TempDir dir;
  auto opened = WlrootsDesktop::open(dir.file("wayland-9").c_str());
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("no Wayland compositor answers"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace platform::wayland
