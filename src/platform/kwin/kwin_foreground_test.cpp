// The KWin source against a real KWin: kwin_wayland on a virtual output and a
// private session bus, with native GTK windows activated by a helper script
// of the test's own, renamed and made full-screen by signals.
#include "platform/kwin/kwin_foreground.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "platform/kwin/testing/kwin_session.h"
#include "platform/wayland/wayland_idle.h"
#include "testing/desktop_session.h"

namespace platform::kwin {
namespace {

using testing_support::Child;
using testing_support::kwin_runs_here;
using testing_support::KWinSession;
using testing_support::wait_until;

std::string source_dir() {
  const char* dir = std::getenv("HOURLARK_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

class KWinForegroundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (kwin_runs_here()) session_ = new KWinSession();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (session_ == nullptr) GTEST_SKIP() << "kwin_wayland, dbus-daemon or python3-gi is not installed";
    ASSERT_TRUE(session_->ready()) << "KWin did not start on the private bus";
  }

  static Child open_window(const std::string& title, const std::string& renamed) {
    return session_->open_window(source_dir() + "/tests/support/gtk_window.py", title, renamed,
                                 "org.example.KWinProbe");
  }

  // The title in front once it is `title`, or what is in front when `limit` has passed.
  std::optional<activity::CaptureSample> wait_for_title(
      ForegroundSource& source, const std::string& title,
      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::optional<activity::CaptureSample> seen;
    wait_until(
        [&] {
          seen = source.foreground();
          return seen && seen->title == title;
        },
        limit);
    return seen;
  }

  static KWinSession* session_;
};

KWinSession* KWinForegroundTest::session_ = nullptr;

TEST_F(KWinForegroundTest, FollowsActivationCaptionAndFullScreenAndUnloadsAtTheEnd) {
  Child alpha = open_window("Alpha window", "Alpha renamed");
  Child beta = open_window("Beta window", "Beta renamed");
  auto opened = KWinForeground::open();
  ASSERT_TRUE(opened) << opened.error();
  auto source = std::move(*opened);
  EXPECT_TRUE(session_->script_loaded(kScriptName));

  for (const char* title : {"Alpha window", "Beta window", "Alpha window"}) {
    // A window still mapping may not take the focus yet: ask again until it
    // has. Each ask gets a short look, so a lost ask is repeated rather than
    // waited out; the outer bound only guards against a hang.
    std::optional<activity::CaptureSample> seen;
    ASSERT_TRUE(wait_until(
        [&] {
          session_->activate(title);
          seen = wait_for_title(*source, title, std::chrono::seconds(5));
          return seen && seen->title == title;
        },
        std::chrono::seconds(180)))
        << title;
    EXPECT_EQ(seen->app, "org.example.KWinProbe");
    EXPECT_EQ(seen->bundle_id, "org.example.KWinProbe");
    EXPECT_FALSE(seen->present);
  }

  alpha.signal(SIGUSR1);
  auto renamed = wait_for_title(*source, "Alpha renamed");
  ASSERT_TRUE(renamed && renamed->title == "Alpha renamed") << "a caption change of the active window";

  alpha.signal(SIGUSR2);
  std::optional<activity::CaptureSample> full;
  EXPECT_TRUE(wait_until([&] {
    full = source->foreground();
    return full && full->present;
  })) << "full screen keeps the user present";

  source.reset();
  EXPECT_FALSE(session_->script_loaded(kScriptName)) << "the script leaves with the source";
}

TEST_F(KWinForegroundTest, IdleComesFromKWinsOwnNotifications) {
  // Nothing gives the virtual output input: KWin says idle once the time-out
  // has passed, and the reading counts from where the time-out began.
  std::atomic<std::int64_t> clock{100'000};
  auto idle = wayland::WaylandIdle::open(session_->wayland_socket().c_str(), std::chrono::milliseconds(1'000),
                                         [&] { return clock.load(); });
  ASSERT_TRUE(idle) << "KWin offers no idle protocol";
  ASSERT_TRUE(wait_until([&] { return idle->watch().idle(); }));
  clock += 30'000;
  EXPECT_EQ(idle->idle_ms(), 31'000u);
}

TEST_F(KWinForegroundTest, RefusesReportsFromAnyoneButKWin) {
  Child gamma = open_window("Gamma window", "Gamma window");
  auto opened = KWinForeground::open();
  ASSERT_TRUE(opened) << opened.error();
  auto source = std::move(*opened);
  std::optional<activity::CaptureSample> seen;
  ASSERT_TRUE(wait_until(
      [&] {
        session_->activate("Gamma window");
        seen = wait_for_title(*source, "Gamma window", std::chrono::seconds(5));
        return seen && seen->title == "Gamma window";
      },
      std::chrono::seconds(180)));

  // Another program on the bus forges a report to every connection there.
  // Our object answers while the source is being read, as on the capture
  // thread, so the forger runs beside the reads.
  auto forger = std::async(std::launch::async, [] {
    auto bus = linux_desktop::SessionBus::open();
    auto names = bus->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListNames", nullptr, "(as)", 5000);
    int refused = 0;
    if (!names) return -1;
    GVariantIter* iter = nullptr;
    const char* name = nullptr;
    g_variant_get(names->get(), "(as)", &iter);
    while (g_variant_iter_loop(iter, "&s", &name)) {
      if (name[0] != ':') continue;
      auto forged =
          bus->call(name, kObjectPath, kInterface, "Report",
                    g_variant_new("(ssssb)", "Forged", "forger", "forger", "1", FALSE), nullptr, 5000);
      if (!forged && forged.error().find("AccessDenied") != std::string::npos) ++refused;
    }
    g_variant_iter_free(iter);
    return refused;
  });
  wait_until([&] {
    (void)source->foreground();
    return forger.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  const int refused = forger.get();
  EXPECT_EQ(refused, 1) << "our object answers, and refuses";
  auto after = source->foreground();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->title, "Gamma window");
}

TEST(KWinScript, CarriesTheBusNameAndPathOnly) {
  const std::string text = script_text(":1.42");
  EXPECT_NE(text.find("\":1.42\""), std::string::npos);
  EXPECT_NE(text.find(std::string("\"") + kObjectPath + "\""), std::string::npos);
  EXPECT_EQ(text.find('@'), std::string::npos) << "no placeholder is left";
}

}  // namespace
}  // namespace platform::kwin
