// Whole-program tests of capture: a real hourlark on a private X server with a
// window manager, real X clients switched with xdotool, the database read as
// it is written, and kelo talking to the running program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/xvfb.h"
#include "util/sqlite.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool has_program(const char* name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    if (fs::exists(fs::path(dir) / name)) return true;
  }
  return false;
}

// A child process with the given environment added to ours; killed at the
// end of the test unless it has already been waited for.
class Process {
 public:
  Process(std::vector<std::string> argv, const std::vector<std::string>& env,
          const std::string& log = "/dev/null") {
    // Ours, then the inherited variables that ours do not replace.
    std::vector<std::string> all_env = env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view var(*e);
      const auto name = var.substr(0, var.find('=') + 1);
      if (std::none_of(env.begin(), env.end(),
                       [&](const std::string& mine) { return mine.starts_with(name); })) {
        all_env.emplace_back(var);
      }
    }
    std::vector<char*> envp;
    for (auto& e : all_env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  // The exit code once the process ended (after SIGTERM, for example).
  std::optional<int> wait() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

int run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Process p(argv, env);
  return p.wait().value_or(-1);
}

// Polls `check` every 100 ms for up to `limit`.
template <class F>
bool eventually(F check, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return check();
}

struct Segment {
  std::int64_t id = 0;
  std::string app;
  std::string title;
  std::string kind;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;
};

class CaptureE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"Xvfb", "openbox", "xterm", "xdotool"}) {
      if (!has_program(p)) GTEST_SKIP() << p << " is not installed";
    }
    xvfb = testing_support::PrivateDisplay::start();
    ASSERT_TRUE(xvfb);
    env = {"DISPLAY=" + xvfb->name(), "HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + tmp.file("config")};
    wm.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, env);
    // A terminal that asks to be shown while the window manager starts may
    // stay hidden, and one shown late takes the focus from the one a test
    // activated: the manager first, then both terminals on screen.
    ASSERT_TRUE(eventually([&] { return run_command({"xdotool", "get_desktop"}, env) == 0; }));
    alpha.emplace(std::vector<std::string>{"xterm", "-T", "alpha title", "-e", "sleep 120"}, env);
    beta.emplace(std::vector<std::string>{"xterm", "-T", "beta title", "-e", "sleep 120"}, env);
    for (const char* title : {"alpha title", "beta title"}) {
      ASSERT_TRUE(eventually([&] {
        return run_command({"xdotool", "search", "--onlyvisible", "--name", title}, env) == 0;
      }));
    }
  }

  void activate(const char* title) {
    ASSERT_TRUE(eventually([&] {
      return run_command({"xdotool", "search", "--sync", "--name", title, "windowactivate", "--sync"}, env) ==
             0;
    }));
  }

  void start_hourlark() {
    // In the background: its own window would take the focus from the
    // terminals the test moves between.
    hourlark.emplace(std::vector<std::string>{HOURLARK_PATH, "--background"}, env, tmp.file("hourlark.log"));
    const std::string db = (tmp.path() / ".local/share/hourlark/activity.db").string();
    ASSERT_TRUE(eventually([&] { return fs::exists(db); }));
    db_path = db;
    // Tracking at any hour of the day the test happens to run.
    ASSERT_TRUE(eventually([&] {
      return run_command({KELO_PATH, "settings", "set", "trackingHours.enabled", "false"}, env) == 0;
    }));
  }

  std::vector<Segment> segments() {
    auto c = db::Connection::open(db_path, db::Connection::Mode::ReadOnly);
    if (!c) return {};
    auto st = c->query("SELECT id, app, title, kind, started_at, ended_at FROM segments ORDER BY id");
    std::vector<Segment> out;
    if (!st) return out;
    while (true) {
      auto row = st->step();
      if (!row || !*row) break;
      out.push_back({st->get<std::int64_t>(0), st->get<std::string>(1), st->get<std::string>(2),
                     st->get<std::string>(3), st->get<std::int64_t>(4),
                     st->get<std::optional<std::int64_t>>(5)});
    }
    return out;
  }

  std::optional<Segment> open_segment() {
    for (const auto& s : segments()) {
      if (!s.ended_at) return s;
    }
    return std::nullopt;
  }

  bool open_titled(const char* title) {
    auto s = open_segment();
    return s && s->title == title;
  }

  testing_support::TempDir tmp;
  std::optional<testing_support::PrivateDisplay> xvfb;
  std::vector<std::string> env;
  std::optional<Process> wm, alpha, beta, hourlark;
  std::string db_path;
};

TEST_F(CaptureE2E, RecordsRealWindowSwitchesAndEndsTheSegmentAfterAStall) {
  activate("alpha title");
  start_hourlark();
  ASSERT_TRUE(eventually([&] { return open_titled("alpha title"); })) << "the terminal in front is recorded";
  // Both terminals are one application, so another title is a new segment at once.
  activate("beta title");
  ASSERT_TRUE(eventually([&] { return open_titled("beta title"); }));
  const auto before = segments();
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[before.size() - 2].title, "alpha title");
  EXPECT_TRUE(before[before.size() - 2].ended_at);

  // Stopped for 9 s: nothing closes.
  ASSERT_EQ(kill(hourlark->pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(9s);
  ASSERT_EQ(kill(hourlark->pid(), SIGCONT), 0);
  std::this_thread::sleep_for(2s);
  auto open = open_segment();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->id, before.back().id) << "a 9 s stop keeps the segment";

  // Stopped for 15 s: the segment ends one second after the last tick.
  const auto stopped_at = std::chrono::system_clock::now();
  ASSERT_EQ(kill(hourlark->pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(15s);
  ASSERT_EQ(kill(hourlark->pid(), SIGCONT), 0);
  ASSERT_TRUE(eventually([&] {
    auto s = open_segment();
    return s && s->id != before.back().id;
  }));
  const auto after = segments();
  const Segment* stalled = nullptr;
  for (const auto& s : after) {
    if (s.id == before.back().id) stalled = &s;
  }
  ASSERT_TRUE(stalled && stalled->ended_at);
  const std::int64_t stop_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(stopped_at.time_since_epoch()).count();
  EXPECT_LE(*stalled->ended_at, stop_ms + 2'500) << "ended at the last tick before the stop plus one second";
  EXPECT_GE(after.back().started_at, stop_ms + 14'000) << "the fresh segment starts after the stop";

  ASSERT_EQ(kill(hourlark->pid(), SIGTERM), 0);
  EXPECT_EQ(hourlark->wait(), 0);
  EXPECT_FALSE(open_segment()) << "quitting closes the open segment";
}

TEST_F(CaptureE2E, KeloStartsAndStopsFocusSessionsInTheRunningProgram) {
  activate("alpha title");
  start_hourlark();
  ASSERT_TRUE(eventually([&] { return open_titled("alpha title"); }));
  ASSERT_EQ(run_command({KELO_PATH, "focus", "start", "Deep work"}, env), 0);
  auto focus = open_segment();
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->kind, "focus");
  EXPECT_EQ(focus->title, "Deep work");
  EXPECT_EQ(run_command({KELO_PATH, "status"}, env), 0);
  ASSERT_EQ(run_command({KELO_PATH, "focus", "stop"}, env), 0);
  EXPECT_TRUE(eventually([&] { return open_titled("alpha title"); })) << "capture resumes after the session";
}

}  // namespace
