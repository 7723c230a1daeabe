#include "platform/x11/x11_desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/xvfb.h"

namespace platform::x11 {
namespace {

using namespace std::chrono_literals;

using testing_support::Child;
using testing_support::has_program;

// Polls `check` every 50 ms for up to 10 s (X clients start at their own pace).
template <class F>
bool eventually(F check) {
  for (int i = 0; i < 200; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

int run(const std::string& command) { return std::system(command.c_str()); }

// A private X server with a window manager that maintains _NET_ACTIVE_WINDOW,
// and two terminals with distinct titles switched with xdotool.
TEST(X11Desktop, ReportsTheActiveWindowOfRealClients) {
  for (const char* p : {"Xvfb", "openbox", "xterm", "xdotool"}) {
    if (!has_program(p)) GTEST_SKIP() << p << " is not installed";
  }
  auto xvfb = testing_support::PrivateDisplay::start();
  ASSERT_TRUE(xvfb);
  const std::string display = xvfb->name();
  auto desktop = X11Desktop::open(display.c_str());
  ASSERT_TRUE(desktop);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_FALSE(desktop->foreground()) << "no window manager, no active window";

  Child wm({"openbox", "--sm-disable"});
  Child one({"xterm", "-T", "alpha title", "-e", "sleep 60"});
  Child two({"xterm", "-T", "beta title", "-e", "sleep 60"});
  const auto activate = [&](const char* title) {
    return run(std::string("xdotool search --sync --name '") + title +
               "' windowactivate --sync >/dev/null 2>&1");
  };
  for (const char* title : {"alpha title", "beta title", "alpha title"}) {
    SCOPED_TRACE(title);
    // Activated again on every try: a terminal that maps late takes the
    // focus from the one activated before it.
    std::optional<activity::CaptureSample> sample;
    ASSERT_TRUE(eventually([&] {
      if (activate(title) != 0) return false;
      sample = desktop->foreground();
      return sample && sample->title == title;
    }));
    EXPECT_FALSE(sample->app.empty());
    EXPECT_TRUE(sample->bundle_id) << "the stable identifier apps and exclusions key on";
    EXPECT_FALSE(sample->url) << "no browser address on this desktop";
    EXPECT_FALSE(sample->present);
  }
  const std::optional<std::uint64_t> idle = desktop->idle_ms();
  ASSERT_TRUE(idle) << "XScreenSaver answers on Xvfb";
  EXPECT_LT(*idle, 60'000u);
}

}  // namespace
}  // namespace platform::x11
