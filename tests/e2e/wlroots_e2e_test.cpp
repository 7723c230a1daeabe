// The whole program on a wlroots desktop: a real hourlark in a private home,
// started in a Wayland session of a headless sway (so its capture reads the
// compositor, never the X display the test command also provides), foot
// windows focused with swaymsg, the database read as it is written, and
// kelo asking the running program.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/headless_sway.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::wait_until;

// A file that cannot be opened reads as an empty string, so a caller cannot tell a missing file
// from an empty one.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Segment {
  std::string app;
  std::string title;
  // Empty while the segment is still open, which is a NULL in the database.
  std::optional<std::int64_t> ended_at;
};

// Members are destroyed in reverse order of declaration, so the child process object goes before
// the folder it writes in and the compositor it is connected to.
class WlrootsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/foot")) GTEST_SKIP() << "foot is not installed";
    sway = testing_support::HeadlessSway::start();
    if (!sway) GTEST_SKIP() << "sway does not start here";
    // Both hourlark and kelo are started with this environment, so they resolve the same folders
    // under the temporary home.
    env = {"HOME=" + home.path().string(),
           "XDG_CONFIG_HOME=" + home.file(".config"),
           "XDG_DATA_HOME=" + home.file(".local/share"),
           "XDG_CACHE_HOME=" + home.file(".cache"),
           "XDG_RUNTIME_DIR=" + home.file("run"),
           "XDG_SESSION_TYPE=wayland",
           "XDG_CURRENT_DESKTOP=sway",
           "WAYLAND_DISPLAY=" + sway->display()};
    fs::create_directories(home.file("run"));
    // The XDG base directory rules ask for a runtime folder that its owner alone can enter.
    fs::permissions(home.file("run"), fs::perms::owner_all);
  }

  // Runs kelo to its end and returns its exit code, or -1 when waiting yields none.
  int kelo(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> argv = {KELO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string file = home.file("kelo.out");
    // Without this, text left by an earlier call could be read as the answer to this one.
    fs::remove(file);
    const int code = Child(argv, env, file).wait().value_or(-1);
    if (out != nullptr) *out = read_file(file);
    return code;
  }

  void start_hourlark() {
    hourlark.emplace(std::vector<std::string>{HOURLARK_PATH, "--background"}, env, home.file("hourlark.log"));
    ASSERT_GT(hourlark->pid(), 0);
    // The database is found by name anywhere under the home, so the test does not depend on the
    // folder hourlark picks.
    ASSERT_TRUE(wait_until([&] {
      for (const auto& e : fs::recursive_directory_iterator(home.path())) {
        if (e.path().filename() == "activity.db") db = e.path().string();
      }
      return !db.empty();
    }));
    // Tracking at any hour of the day the test happens to run.
    ASSERT_TRUE(wait_until([&] { return kelo({"settings", "set", "trackingHours.enabled", "false"}) == 0; }));
  }

  // Opens a new read-only connection on each call. A failed open or query gives an empty list,
  // which a polling caller takes as not there yet.
  std::vector<Segment> segments() {
    auto c = db::Connection::open(db, db::Connection::Mode::ReadOnly);
    if (!c) return {};
    auto st = c->query("SELECT app, title, ended_at FROM segments WHERE kind = 'activity' ORDER BY id");
    std::vector<Segment> out;
    while (st) {
      auto row = st->step();
      // An error and the end of the rows both stop here, keeping the rows read so far.
      if (!row || !*row) break;
      out.push_back(
          {st->get<std::string>(0), st->get<std::string>(1), st->get<std::optional<std::int64_t>>(2)});
    }
    return out;
  }

  // Looks at the newest segment alone: with "one title" ended and "two title" open after it, this
  // is true for "two title" and false for "one title".
  bool open_titled(const std::string& title) {
    const auto all = segments();
    return !all.empty() && !all.back().ended_at && all.back().title == title;
  }

  std::unique_ptr<testing_support::HeadlessSway> sway;
  testing_support::TempDir home;
  std::vector<std::string> env;
  std::optional<Child> hourlark;
  std::string db;
};

TEST_F(WlrootsE2E, RecordsTheCompositorsWindowsAndNamesTheSource) {
  // One application, so another title is a new segment at once.
  sway->terminal("alpha-app", "one title");
  sway->terminal("alpha-app", "two title");
  // Retried until both windows can be focused. The order matters: "one title" comes last, so it
  // has the focus when hourlark starts.
  ASSERT_TRUE(wait_until([&] { return sway->focus("two title") && sway->focus("one title"); }));
  start_hourlark();
  ASSERT_TRUE(wait_until([&] { return open_titled("one title"); })) << read_file(home.file("hourlark.log"));
  ASSERT_TRUE(sway->focus("two title"));
  ASSERT_TRUE(wait_until([&] { return open_titled("two title"); }));
  EXPECT_EQ(segments().front().app, "alpha-app");

  std::string status;
  ASSERT_EQ(kelo({"status", "--json"}, &status), 0) << status;
  EXPECT_NE(status.find("\"wlroots\""), std::string::npos) << "the source in use is named: " << status;

  ASSERT_EQ(kill(hourlark->pid(), SIGTERM), 0);
  EXPECT_EQ(hourlark->wait(), 0);
  // Read after the process has exited, so whatever it wrote while quitting is already in the
  // database.
  EXPECT_TRUE(segments().back().ended_at) << "quitting closes the open segment";
}

}  // namespace
