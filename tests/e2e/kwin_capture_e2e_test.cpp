// Whole-program capture on KDE Plasma: a real hourlark in a Wayland session
// of a real KWin (kwin_wayland on a virtual output, a private session bus),
// native GTK windows activated by a helper KWin script and renamed by a
// signal; the database read as it is written, and the Scripting interface
// asked whether our script is still loaded after the program quit.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::wait_until;

bool kwin_runs_here() {
  return fs::exists("/usr/bin/kwin_wayland") && fs::exists("/usr/bin/dbus-daemon") &&
         system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\")' 2>/dev/null") == 0;
}

class KWinCaptureE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kwin_runs_here()) GTEST_SKIP() << "kwin_wayland, dbus-daemon or python3-gi is not installed";
    ASSERT_FALSE(bus.address().empty());
    fs::permissions(tmp.path(), fs::perms::owner_all);
    fs::create_directories(tmp.path() / "bin");
    // The installed binary carries file capabilities that a test process
    // cannot take on; a copy has none. KWin wants its own name.
    fs::copy_file("/usr/bin/kwin_wayland", tmp.path() / "bin/kwin_wayland");
    const std::string home = tmp.file("home");
    env = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
           "XDG_RUNTIME_DIR=" + tmp.path().string(),
           "HOME=" + home,
           "XDG_CONFIG_HOME=" + home + "/.config",
           "XDG_DATA_HOME=" + home + "/.local/share",
           "XDG_CACHE_HOME=" + home + "/.cache",
           "WAYLAND_DISPLAY=wayland-test",
           "GDK_BACKEND=wayland",
           "XDG_SESSION_TYPE=wayland",
           "XDG_CURRENT_DESKTOP=KDE",
           "DISPLAY=",
           "QT_QPA_PLATFORM=offscreen"};
    kwin.emplace(
        std::vector<std::string>{(tmp.path() / "bin/kwin_wayland").string(), "--virtual", "--no-lockscreen",
                                 "--socket", "wayland-test", "--width", "1024", "--height", "768"},
        env, tmp.file("kwin.log"));
    probe = g_dbus_connection_new_for_address_sync(
        bus.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(wait_until([&] {
      GVariant* reply = call("isScriptLoaded", g_variant_new("(s)", "probe"), "(b)");
      if (reply != nullptr) g_variant_unref(reply);
      return reply != nullptr;
    })) << "KWin did not start";
  }

  void TearDown() override {
    if (probe != nullptr) g_object_unref(probe);
  }

  GVariant* call(const char* method, GVariant* args, const char* reply_type) {
    return g_dbus_connection_call_sync(probe, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method,
                                       args, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  }

  bool script_loaded(const char* name) {
    GVariant* reply = call("isScriptLoaded", g_variant_new("(s)", name), "(b)");
    gboolean yes = FALSE;
    if (reply != nullptr) {
      g_variant_get(reply, "(b)", &yes);
      g_variant_unref(reply);
    }
    return yes != FALSE;
  }

  void activate(const std::string& caption) {
    const auto path = tmp.path() / ("helper" + std::to_string(++scripts) + ".js");
    std::ofstream(path)
        << "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
           "for (var i = 0; i < all.length; i++) {\n"
           "  if (all[i].caption !== \"" +
               caption +
               "\") continue;\n"
               "  if (workspace.activeWindow !== undefined) workspace.activeWindow = all[i];\n"
               "  else workspace.activeClient = all[i];\n"
               "}\n";
    const std::string name = "test-helper-" + std::to_string(scripts);
    if (GVariant* r = call("loadScript", g_variant_new("(ss)", path.c_str(), name.c_str()), "(i)"))
      g_variant_unref(r);
    if (GVariant* r = call("start", nullptr, nullptr)) g_variant_unref(r);
  }

  Child window(const std::string& title, const std::string& renamed) {
    const char* src = std::getenv("HOURLARK_SOURCE_DIR");
    return Child(
        {"/usr/bin/python3", std::string(src ? src : HOURLARK_SOURCE_DIR) + "/tests/support/gtk_window.py",
         title, renamed, "org.example.Editor"},
        env, tmp.file("windows.log"));
  }

  std::optional<std::string> open_title() {
    auto c = db::Connection::open(db_path, db::Connection::Mode::ReadOnly);
    if (!c) return std::nullopt;
    auto st = c->query("SELECT title FROM segments WHERE ended_at IS NULL ORDER BY id DESC LIMIT 1");
    if (!st) return std::nullopt;
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    return st->get<std::string>(0);
  }

  std::vector<std::string> titles() {
    std::vector<std::string> out;
    auto c = db::Connection::open(db_path, db::Connection::Mode::ReadOnly);
    if (!c) return out;
    auto st = c->query("SELECT title FROM segments ORDER BY id");
    if (!st) return out;
    while (true) {
      auto row = st->step();
      if (!row || !*row) break;
      out.push_back(st->get<std::string>(0));
    }
    return out;
  }

  // Activates the window until the program records it in front.
  bool in_front(const std::string& title) {
    return wait_until([&] {
      activate(title);
      return wait_until([&] { return open_title() == title; }, std::chrono::seconds(3));
    });
  }

  testing_support::PrivateSessionBus bus;
  testing_support::TempDir tmp;
  std::vector<std::string> env;
  std::optional<Child> kwin;
  GDBusConnection* probe = nullptr;
  std::string db_path;
  int scripts = 0;
};

TEST_F(KWinCaptureE2E, ActivationAndCaptionChangesReachTheStoreAndTheScriptLeavesWithTheProgram) {
  Child alpha = window("Alpha notes", "Alpha notes, edited");
  Child beta = window("Beta notes", "Beta notes");
  Child hourlark({HOURLARK_PATH, "--background"}, env, tmp.file("hourlark.log"));
  db_path = tmp.file("home") + "/.local/share/hourlark/activity.db";
  if (!wait_until([&] { return fs::exists(db_path); }, std::chrono::seconds(30))) {
    db_path = tmp.file("home") + "/Library/Application Support/com.tamblewick.hourlark/activity.db";
  }
  ASSERT_TRUE(wait_until([&] { return fs::exists(db_path); }));
  ASSERT_TRUE(wait_until([&] {
    Child kelo({KELO_PATH, "settings", "set", "trackingHours.enabled", "false"}, env);
    return kelo.wait() == 0;
  }));
  ASSERT_TRUE(wait_until([&] { return script_loaded("hourlark-foreground"); }))
      << "the program loads its script";

  // One application, so every other title is a new segment at once.
  ASSERT_TRUE(in_front("Alpha notes"));
  ASSERT_TRUE(in_front("Beta notes"));
  ASSERT_TRUE(in_front("Alpha notes"));
  alpha.signal(SIGUSR1);
  ASSERT_TRUE(wait_until([&] { return open_title() == "Alpha notes, edited"; })) << "a caption change";

  const auto seen = titles();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.back(), "Alpha notes, edited");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Beta notes"), seen.end());

  hourlark.signal(SIGTERM);
  EXPECT_EQ(hourlark.wait(), 0);
  EXPECT_FALSE(open_title()) << "quitting closes the open segment";
  EXPECT_FALSE(script_loaded("hourlark-foreground")) << "the script is gone after the program exits";
}

}  // namespace
