// Whole-program capture on KDE Plasma: a real hourlark in a Wayland session
// of a real KWin (kwin_wayland on a virtual output, a private session bus),
// native GTK windows activated by a helper KWin script and renamed by a
// signal; the database read as it is written, and the Scripting interface
// asked whether our script is still loaded after the program quit. Also a
// program started at login before KWin is up, which records once it is.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kwin/testing/kwin_session.h"
#include "testing/desktop_session.h"
#include "util/sqlite.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::wait_until;

class KWinCaptureE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::kwin_runs_here()) {
      GTEST_SKIP() << "kwin_wayland, dbus-daemon or python3-gi is not installed";
    }
    // The program reads this session as KDE's, never the X display the test
    // command may also provide.
    kwin.emplace(std::vector<std::string>{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE", "DISPLAY="},
                 start_kwin());
    if (start_kwin()) {
      ASSERT_TRUE(kwin->ready()) << "KWin did not start";
    }
    env = kwin->env();
  }

  virtual bool start_kwin() const { return true; }

  Child window(const std::string& title, const std::string& renamed) {
    const char* src = std::getenv("HOURLARK_SOURCE_DIR");
    return kwin->open_window(std::string(src ? src : HOURLARK_SOURCE_DIR) + "/tests/support/gtk_window.py",
                             title, renamed, "org.example.Editor");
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
      kwin->activate(title);
      return wait_until([&] { return open_title() == title; }, std::chrono::seconds(3));
    });
  }

  // What `kelo status --json` says, or "" when it did not answer.
  std::string status() {
    const std::string file = kwin->file("kelo-status.out");
    fs::remove(file);
    Child kelo({KELO_PATH, "status", "--json"}, env, file);
    if (kelo.wait() != 0) return "";
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
  }

  std::optional<testing_support::KWinSession> kwin;
  std::vector<std::string> env;
  std::string db_path;
};

TEST_F(KWinCaptureE2E, ActivationAndCaptionChangesReachTheStoreAndTheScriptLeavesWithTheProgram) {
  Child alpha = window("Alpha notes", "Alpha notes, edited");
  Child beta = window("Beta notes", "Beta notes");
  Child hourlark({HOURLARK_PATH, "--background"}, env, kwin->file("hourlark.log"));
  db_path = (kwin->home() / ".local/share/hourlark/activity.db").string();
  ASSERT_TRUE(wait_until([&] { return fs::exists(db_path); }));
  ASSERT_TRUE(wait_until([&] {
    Child kelo({KELO_PATH, "settings", "set", "trackingHours.enabled", "false"}, env);
    return kelo.wait() == 0;
  }));
  ASSERT_TRUE(wait_until([&] { return kwin->script_loaded("hourlark-foreground"); }))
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
  EXPECT_FALSE(kwin->script_loaded("hourlark-foreground")) << "the script is gone after the program exits";
}

// The program started with the session, before KWin: capture says why it
// cannot record, tries again on its own, and records once KWin is up.
class KWinLateE2E : public KWinCaptureE2E {
 protected:
  bool start_kwin() const override { return false; }
};

TEST_F(KWinLateE2E, AProgramStartedBeforeKWinRecordsOnceKWinIsUp) {
  // It looks for KWin again twice a second instead of every 30 s.
  std::vector<std::string> program_env = env;
  program_env.push_back("HOURLARK_REOPEN_INTERVAL_MS=500");
  Child hourlark({HOURLARK_PATH, "--background"}, program_env, kwin->file("hourlark.log"));
  db_path = (kwin->home() / ".local/share/hourlark/activity.db").string();
  ASSERT_TRUE(wait_until([&] { return fs::exists(db_path); }));
  ASSERT_TRUE(wait_until([&] {
    Child kelo({KELO_PATH, "settings", "set", "trackingHours.enabled", "false"}, env);
    return kelo.wait() == 0;
  }));
  ASSERT_TRUE(wait_until([&] { return status().find("capture unavailable: KWin") != std::string::npos; }))
      << status();

  kwin->start();
  ASSERT_TRUE(kwin->ready()) << "KWin did not start";
  Child alpha = window("Alpha notes", "Alpha notes");
  ASSERT_TRUE(wait_until([&] { return kwin->script_loaded("hourlark-foreground"); }))
      << "the program loads its script once KWin answers";
  ASSERT_TRUE(in_front("Alpha notes"));
  const std::string now = status();
  EXPECT_NE(now.find("\"KWin\""), std::string::npos) << "the source in use is named: " << now;
  EXPECT_EQ(now.find("capture unavailable"), std::string::npos) << now;

  hourlark.signal(SIGTERM);
  EXPECT_EQ(hourlark.wait(), 0);
}

}  // namespace
