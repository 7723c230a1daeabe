// Whole-program capture in a GNOME Wayland session: a real hourlark on a
// private session bus where a stand-in GNOME Shell (tests/support/
// gnome_shell_standin.py, speaking our extension's own interface) owns the
// shell's names. Until the extension answers, nothing is recorded and
// `kelo status` says why; once it is enabled the program finds it on its
// own and records the window it reports. A real headless GNOME Shell does
// not start reliably enough here to be a test.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/session_bus.h"
#include "testing/desktop_session.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::wait_until;

constexpr const char* kStandin = "org.example.GnomeStandin";
constexpr const char* kStandinPath = "/org/example/GnomeStandin";

std::string source_dir() {
  const char* src = std::getenv("HOURLARK_SOURCE_DIR");
  return src != nullptr ? src : HOURLARK_SOURCE_DIR;
}

class GnomeCaptureE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::has_program("dbus-daemon") ||
        system("/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null") != 0) {
      GTEST_SKIP() << "dbus-daemon or python3-gi is not installed";
    }
    ASSERT_FALSE(bus.address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    const fs::path home = tmp.path() / "home";
    fs::create_directories(home);
    fs::create_directories(tmp.path() / "run");
    fs::permissions(tmp.path() / "run", fs::perms::owner_all);
    // A GNOME Wayland session as the program reads it, never the X display
    // the test command may also provide.
    env = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
           "HOME=" + home.string(),
           "XDG_CONFIG_HOME=" + (home / ".config").string(),
           "XDG_DATA_HOME=" + (home / ".local/share").string(),
           "XDG_CACHE_HOME=" + (home / ".cache").string(),
           "XDG_RUNTIME_DIR=" + (tmp.path() / "run").string(),
           "XDG_SESSION_TYPE=wayland",
           "XDG_CURRENT_DESKTOP=GNOME",
           "WAYLAND_DISPLAY=",
           "DISPLAY="};
    db_path = (home / ".local/share/hourlark/activity.db").string();
    shell.emplace(
        std::vector<std::string>{"/usr/bin/python3", source_dir() + "/tests/support/gnome_shell_standin.py",
                                 source_dir() + "/src/platform/gnome/extension/publisher.js"},
        env, tmp.file("shell.log"));
    control = platform::linux_desktop::SessionBus::open();
    ASSERT_TRUE(control);
    ASSERT_TRUE(wait_until([&] { return control->name_owner("org.gnome.Shell", 1000).has_value(); }));
  }

  void tell(const char* method, GVariant* args = nullptr) {
    auto reply = control->call(kStandin, kStandinPath, kStandin, method, args, nullptr, 5000);
    ASSERT_TRUE(reply) << method << ": " << reply.error();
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

  // What `kelo status --json` says, or "" when it did not answer.
  std::string status() {
    const std::string file = tmp.file("kelo-status.out");
    fs::remove(file);
    Child kelo({KELO_PATH, "status", "--json"}, env, file);
    if (kelo.wait() != 0) return "";
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
  }

  testing_support::TempDir tmp;
  testing_support::PrivateSessionBus bus;
  std::optional<Child> shell;
  std::unique_ptr<platform::linux_desktop::SessionBus> control;
  std::vector<std::string> env;
  std::string db_path;
};

TEST_F(GnomeCaptureE2E, RecordsNothingAndSaysWhyUntilTheExtensionIsEnabledThenRecordsItsWindow) {
  tell("SetFocus", g_variant_new("(sssib)", "Quarterly plan - Text Editor", "org.gnome.TextEditor",
                                 "org.gnome.TextEditor", 4321, FALSE));
  // It looks for the extension again twice a second instead of every 30 s.
  std::vector<std::string> program_env = env;
  program_env.push_back("HOURLARK_REOPEN_INTERVAL_MS=500");
  Child hourlark({HOURLARK_PATH, "--background"}, program_env, tmp.file("hourlark.log"));
  ASSERT_TRUE(wait_until([&] { return fs::exists(db_path); }));
  ASSERT_TRUE(wait_until([&] {
    Child kelo({KELO_PATH, "settings", "set", "trackingHours.enabled", "false"}, env);
    return kelo.wait() == 0;
  }));
  ASSERT_TRUE(wait_until([&] {
    return status().find("capture unavailable: GNOME Shell does not give the focused window") !=
           std::string::npos;
  })) << status();
  EXPECT_EQ(titles(), std::vector<std::string>{}) << "nothing is recorded that was not observed";

  tell("EnableExtension");
  ASSERT_TRUE(wait_until([&] { return !titles().empty(); }))
      << "the program finds the extension once it answers";
  EXPECT_EQ(titles().front(), "Quarterly plan - Text Editor");
  const std::string now = status();
  EXPECT_NE(now.find("\"GNOME extension\""), std::string::npos) << "the source in use is named: " << now;
  EXPECT_EQ(now.find("capture unavailable"), std::string::npos) << now;

  // The same application, so the new title is a new segment at once.
  tell("SetFocus", g_variant_new("(sssib)", "Minutes - Text Editor", "org.gnome.TextEditor",
                                 "org.gnome.TextEditor", 4321, FALSE));
  EXPECT_TRUE(wait_until([&] { return titles().back() == "Minutes - Text Editor"; }))
      << "a change the extension reports reaches the store";

  hourlark.signal(SIGTERM);
  EXPECT_EQ(hourlark.wait(), 0);
}

}  // namespace
