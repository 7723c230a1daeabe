// The KWin source against a real KWin: kwin_wayland on a virtual output and a
// private session bus, with native GTK windows activated by a helper script
// of the test's own, renamed and made full-screen by signals.
#include "platform/kwin/kwin_foreground.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "testing/desktop_session.h"
#include "testing/temp_dir.h"

namespace platform::kwin {
namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::wait_until;

std::string source_dir() {
  const char* dir = std::getenv("HOURLARK_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

bool kwin_runs_here() {
  return fs::exists("/usr/bin/kwin_wayland") && fs::exists("/usr/bin/dbus-daemon") &&
         system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\")' 2>/dev/null") == 0;
}

// One KWin for the whole suite: starting it takes seconds.
class KWinSession {
 public:
  KWinSession() {
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    fs::create_directories(tmp_.path() / "home");
    fs::permissions(tmp_.path(), fs::perms::owner_all);
    // The installed binary carries file capabilities that a test process
    // cannot take on; a copy has none. KWin wants its own name.
    fs::create_directories(tmp_.path() / "bin");
    fs::copy_file("/usr/bin/kwin_wayland", tmp_.path() / "bin/kwin_wayland");
    env_ = {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(),
            "XDG_RUNTIME_DIR=" + tmp_.path().string(),
            "HOME=" + (tmp_.path() / "home").string(),
            "XDG_CONFIG_HOME=" + (tmp_.path() / "home/.config").string(),
            "WAYLAND_DISPLAY=wayland-test",
            "GDK_BACKEND=wayland",
            "QT_QPA_PLATFORM=offscreen"};
    kwin_.emplace(
        std::vector<std::string>{(tmp_.path() / "bin/kwin_wayland").string(), "--virtual", "--no-lockscreen",
                                 "--socket", "wayland-test", "--width", "1024", "--height", "768"},
        env_, tmp_.file("kwin.log"));
    probe_ = linux_desktop::SessionBus::open();
    // KWin takes its name before its scripting interface is up.
    ready_ = probe_ && wait_until([&] {
               return scripting("isScriptLoaded", g_variant_new("(s)", kScriptName), "(b)").has_value();
             });
  }

  bool ready() const { return ready_; }
  linux_desktop::SessionBus& probe() { return *probe_; }

  Child open_window(const std::string& title, const std::string& renamed) {
    return Child({"/usr/bin/python3", source_dir() + "/tests/support/gtk_window.py", title, renamed,
                  "org.example.KWinProbe"},
                 env_, tmp_.file("windows.log"));
  }

  // Runs a one-off KWin script of the test's own.
  bool run_script(const std::string& text) {
    const auto path = tmp_.path() / ("helper" + std::to_string(++scripts_) + ".js");
    std::ofstream(path) << text;
    const std::string name = "test-helper-" + std::to_string(scripts_);
    auto id = scripting("loadScript", g_variant_new("(ss)", path.c_str(), name.c_str()), "(i)");
    return id && scripting("start", nullptr, nullptr).has_value();
  }

  bool activate(const std::string& caption) {
    return run_script(
        "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
        "for (var i = 0; i < all.length; i++) {\n"
        "  if (all[i].caption !== \"" +
        caption +
        "\") continue;\n"
        "  if (workspace.activeWindow !== undefined) workspace.activeWindow = all[i];\n"
        "  else workspace.activeClient = all[i];\n"
        "}\n");
  }

  bool script_loaded(const char* name) {
    auto reply = scripting("isScriptLoaded", g_variant_new("(s)", name), "(b)");
    gboolean yes = FALSE;
    if (reply) g_variant_get(reply->get(), "(b)", &yes);
    return yes != FALSE;
  }

  std::expected<linux_desktop::Variant, std::string> scripting(const char* method, GVariant* args,
                                                               const char* reply_type) {
    return probe_->call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method, args, reply_type,
                        5000);
  }

 private:
  testing_support::PrivateSessionBus bus_;
  testing_support::TempDir tmp_;
  std::vector<std::string> env_;
  std::optional<Child> kwin_;
  std::unique_ptr<linux_desktop::SessionBus> probe_;
  bool ready_ = false;
  int scripts_ = 0;
};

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

  // The title in front once it is `title`.
  std::optional<activity::CaptureSample> wait_for_title(ForegroundSource& source, const std::string& title) {
    std::optional<activity::CaptureSample> seen;
    wait_until([&] {
      seen = source.foreground();
      return seen && seen->title == title;
    });
    return seen;
  }

  static KWinSession* session_;
};

KWinSession* KWinForegroundTest::session_ = nullptr;

TEST_F(KWinForegroundTest, FollowsActivationCaptionAndFullScreenAndUnloadsAtTheEnd) {
  Child alpha = session_->open_window("Alpha window", "Alpha renamed");
  Child beta = session_->open_window("Beta window", "Beta renamed");
  auto opened = KWinForeground::open();
  ASSERT_TRUE(opened) << opened.error();
  auto source = std::move(*opened);
  EXPECT_TRUE(session_->script_loaded(kScriptName));

  for (const char* title : {"Alpha window", "Beta window", "Alpha window"}) {
    // A window still mapping may not take the focus yet: ask again until it has.
    std::optional<activity::CaptureSample> seen;
    ASSERT_TRUE(wait_until([&] {
      session_->activate(title);
      seen = wait_for_title(*source, title);
      return seen && seen->title == title;
    })) << title;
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

TEST_F(KWinForegroundTest, RefusesReportsFromAnyoneButKWin) {
  Child gamma = session_->open_window("Gamma window", "Gamma window");
  auto opened = KWinForeground::open();
  ASSERT_TRUE(opened) << opened.error();
  auto source = std::move(*opened);
  std::optional<activity::CaptureSample> seen;
  ASSERT_TRUE(wait_until([&] {
    session_->activate("Gamma window");
    seen = wait_for_title(*source, "Gamma window");
    return seen && seen->title == "Gamma window";
  }));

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
