// Whole-program tests of capture: a real hourlark on a private X server with a
// window manager, real X clients switched with xdotool, the database read as
// it is written, and kelo talking to the running program.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/temp_dir.h"
#include "testing/xvfb.h"
#include "util/sqlite.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::Child;
using testing_support::has_program;

int run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Child p(argv, env);
  return p.wait().value_or(-1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a command prints on standard output and standard error, through a file.
std::string output_of(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& file) {
  fs::remove(file);
  Child p(argv, env, file);
  p.wait();
  return read_file(file);
}

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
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

// The preloaded library that moves a program's wall clock by the offset in
// a file, read afresh at every call.
std::optional<fs::path> faketime_library() {
  std::error_code ec;
  for (const auto& dir : fs::directory_iterator("/usr/lib", ec)) {
    const fs::path candidate = dir.path() / "faketime" / "libfaketimeMT.so.1";
    if (fs::exists(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// Puts the program's wall clock `offset` ahead of the real one, through a
// new file renamed over the old, so that it never reads half a line.
void set_clock_offset(const std::string& file, std::chrono::seconds offset) {
  const std::string temporary = file + ".new";
  std::ofstream(temporary) << "+" << offset.count() << "\n";
  fs::rename(temporary, file);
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
    // Every place of the program inside the test's folder, whatever the
    // caller's XDG variables say.
    env = {"DISPLAY=" + xvfb->name(), "HOME=" + tmp.path().string(), "XDG_CONFIG_HOME=" + tmp.file("config"),
           "XDG_DATA_HOME=" + (tmp.path() / ".local/share").string(),
           "XDG_CACHE_HOME=" + (tmp.path() / ".cache").string()};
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

  // `extra_env` is for the program alone, not for kelo beside it.
  void start_hourlark(std::vector<std::string> args = {"--background"},
                      std::vector<std::string> extra_env = {}) {
    // In the background: its own window would take the focus from the
    // terminals the test moves between.
    args.insert(args.begin(), HOURLARK_PATH);
    std::vector<std::string> program_env = env;
    program_env.insert(program_env.end(), extra_env.begin(), extra_env.end());
    hourlark.emplace(args, program_env, tmp.file("hourlark.log"));
    const std::string db = (data_dir() / "activity.db").string();
    ASSERT_TRUE(eventually([&] { return fs::exists(db); }));
    db_path = db;
    // Tracking at any hour of the day the test happens to run.
    ASSERT_TRUE(eventually([&] {
      return run_command({KELO_PATH, "settings", "set", "trackingHours.enabled", "false"}, env) == 0;
    }));
  }

  fs::path data_dir() const { return tmp.path() / ".local/share/hourlark"; }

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

  std::optional<Segment> segment(std::int64_t id) {
    for (const auto& s : segments()) {
      if (s.id == id) return s;
    }
    return std::nullopt;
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
  std::optional<Child> wm, alpha, beta, hourlark;
  std::string db_path;
};

TEST_F(CaptureE2E, RecordsRealWindowSwitchesAndEndsTheSegmentAfterAStall) {
  // The program's wall clock is moved forward while it is stopped instead of
  // the test waiting out the stops: the capture loop then sees the gap at
  // its next tick, as after a real stop or sleep. Its monotonic clock, which
  // paces the ticks, runs on as it is.
  const std::optional<fs::path> faketime = faketime_library();
  if (!faketime) GTEST_SKIP() << "libfaketime is not installed";
  const std::string offset_file = tmp.file("clock-offset");
  set_clock_offset(offset_file, 0s);
  activate("alpha title");
  start_hourlark({"--background"},
                 {"LD_PRELOAD=" + faketime->string(), "FAKETIME_TIMESTAMP_FILE=" + offset_file,
                  "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1"});
  ASSERT_TRUE(eventually([&] { return open_titled("alpha title"); })) << "the terminal in front is recorded";
  // Both terminals are one application, so another title is a new segment at once.
  activate("beta title");
  ASSERT_TRUE(eventually([&] { return open_titled("beta title"); }));
  const auto before = segments();
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[before.size() - 2].title, "alpha title");
  EXPECT_TRUE(before[before.size() - 2].ended_at);
  const std::int64_t beta_id = before.back().id;

  // Stopped for 7 s, which with the tick's own second is a gap under the
  // limit even on a busy machine: the segment goes on through the stop, and
  // the next switch ends it after the stop, not at it.
  const std::int64_t first_stop_ms = wall_ms();
  ASSERT_EQ(kill(hourlark->pid(), SIGSTOP), 0);
  set_clock_offset(offset_file, 7s);
  ASSERT_EQ(kill(hourlark->pid(), SIGCONT), 0);
  activate("alpha title");
  ASSERT_TRUE(eventually([&] { return open_titled("alpha title"); }));
  const std::optional<Segment> beta = segment(beta_id);
  ASSERT_TRUE(beta && beta->ended_at);
  EXPECT_GE(*beta->ended_at, first_stop_ms + 7'000) << "a 7 s stop keeps the segment";
  const std::int64_t alpha_id = open_segment()->id;

  // Stopped for 15 s: the segment ends one second after the last tick.
  const std::int64_t stop_ms = wall_ms() + 7'000;  // on the program's clock
  ASSERT_EQ(kill(hourlark->pid(), SIGSTOP), 0);
  set_clock_offset(offset_file, 22s);
  ASSERT_EQ(kill(hourlark->pid(), SIGCONT), 0);
  ASSERT_TRUE(eventually([&] {
    auto s = open_segment();
    return s && s->id != alpha_id;
  }));
  const std::optional<Segment> stalled = segment(alpha_id);
  ASSERT_TRUE(stalled && stalled->ended_at);
  EXPECT_LE(*stalled->ended_at, stop_ms + 1'000) << "ended at the last tick before the stop plus one second";
  EXPECT_GE(open_segment()->started_at, stop_ms + 15'000) << "the fresh segment starts after the stop";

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

// Where the session says Wayland and no compositor can be read, nothing is
// recorded, not even from the X display beside it (XWayland shows only X
// clients), and the status says why instead of "tracking".
TEST_F(CaptureE2E, AWaylandSessionWithoutAReadableCompositorRecordsNothingAndSaysWhy) {
  activate("alpha title");
  env.push_back("XDG_SESSION_TYPE=wayland");
  env.push_back("WAYLAND_DISPLAY=hourlark-test-no-compositor");
  start_hourlark();
  const std::string file = tmp.file("kelo.out");
  std::string text;
  ASSERT_TRUE(eventually([&] {
    text = output_of({KELO_PATH, "status"}, env, file);
    return text.find("capture unavailable: ") != std::string::npos;
  })) << text;
  EXPECT_TRUE(text.starts_with("Hourlark ")) << text;
  EXPECT_EQ(text.find("tracking."), std::string::npos) << "never said to be tracking: " << text;
  const std::string json = output_of({KELO_PATH, "--json", "status"}, env, file);
  EXPECT_NE(json.find(R"("captureProblem":"capture unavailable: )"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("captureSource":null)"), std::string::npos) << json;

  // A switch of windows while it runs: still nothing.
  activate("beta title");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(run_command({KELO_PATH, "status"}, env), 0);
  EXPECT_TRUE(segments().empty()) << segments().size() << " segments recorded from XWayland";
  ASSERT_EQ(kill(hourlark->pid(), SIGTERM), 0);
  EXPECT_EQ(hourlark->wait(), 0);
}

// The X server goes away under the running program: the open segment ends
// about when the display was last seen, one line on stderr says why, and
// the program ends as at any quit (exit 0) or, started in the background,
// goes on without a desktop (the same process, started again headless) and
// says capture is unavailable.
TEST_F(CaptureE2E, LosingTheDisplayClosesTheOpenSegmentAndEndsCleanly) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool keeps_running;
  };
  const Case cases[] = {
      {"with its window", {}, false},
      {"in the background", {"--background"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!xvfb) SetUp();
    activate("alpha title");
    start_hourlark(c.args);
    // Its own window may take the focus: any open segment will do.
    ASSERT_TRUE(eventually([&] { return open_segment().has_value(); }));
    const std::int64_t before_loss = wall_ms();
    xvfb->stop();
    xvfb.reset();
    const std::int64_t lost_at = wall_ms();
    ASSERT_TRUE(eventually([&] { return !open_segment().has_value(); }, 30s))
        << read_file(tmp.file("hourlark.log"));
    const Segment last = segments().back();
    EXPECT_GE(*last.ended_at, before_loss - 2'000);
    EXPECT_LE(*last.ended_at, lost_at + 1'000) << "ends at the last tick that saw the display";
    if (c.keeps_running) {
      std::string text;
      EXPECT_TRUE(eventually([&] {
        text = output_of({KELO_PATH, "status"}, env, tmp.file("kelo.out"));
        return text.find("is running, capture unavailable: ") != std::string::npos;
      })) << text;
      ASSERT_EQ(kill(hourlark->pid(), SIGTERM), 0);
    }
    const std::optional<int> code = hourlark->wait();
    EXPECT_EQ(code, 0) << read_file(tmp.file("hourlark.log"));
    const std::string log = read_file(tmp.file("hourlark.log"));
    const std::string said = "the display went away";
    ASSERT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << "said once: " << log;
    EXPECT_EQ(segments().size(), static_cast<std::size_t>(std::ranges::count_if(
                                     segments(), [](const Segment& s) { return s.ended_at.has_value(); })));
    // The next case starts afresh: a new server, window manager and terminals.
    hourlark.reset();
    alpha.reset();
    beta.reset();
    wm.reset();
    fs::remove(tmp.file("hourlark.log"));
  }
}

// The data folder on a small file system that fills up while capture runs:
// no segment can be written, and the status says so instead of "tracking";
// once there is room again the next write goes through and the status
// clears.
TEST_F(CaptureE2E, AFullDiskIsSaidInTheStatusAndClearsOnceWritesGoThrough) {
  fs::create_directories(data_dir());
  if (mount("tmpfs", data_dir().c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0) {
    GTEST_SKIP() << "no small file system can be mounted here (" << std::strerror(errno)
                 << "); the full-disk path is not tested";
  }
  struct Unmount {
    fs::path path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{data_dir()};

  activate("alpha title");
  start_hourlark();
  ASSERT_TRUE(eventually([&] { return open_titled("alpha title"); }));
  const fs::path filler = data_dir() / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
  }
  activate("beta title");
  const std::string file = tmp.file("kelo.out");
  std::string text;
  ASSERT_TRUE(eventually([&] {
    text = output_of({KELO_PATH, "status"}, env, file);
    return text.find("not recording: the disk is full") != std::string::npos;
  })) << text
      << read_file(tmp.file("hourlark.log"));
  EXPECT_FALSE(open_titled("beta title")) << "nothing could be written";
  const std::string json = output_of({KELO_PATH, "--json", "status"}, env, file);
  EXPECT_NE(json.find(R"("captureProblem":"not recording: the disk is full")"), std::string::npos) << json;

  fs::remove(filler);
  ASSERT_TRUE(eventually([&] { return open_titled("beta title"); })) << "recording goes on by itself";
  ASSERT_TRUE(eventually([&] {
    text = output_of({KELO_PATH, "status"}, env, file);
    return text.find("is running, tracking.") != std::string::npos;
  })) << text;
  const std::string log = read_file(tmp.file("hourlark.log"));
  const std::string said = "activity sample failed: database or disk is full";
  EXPECT_EQ(log.find(said), log.rfind(said)) << "said once on stderr, not every second: " << log;
  ASSERT_EQ(kill(hourlark->pid(), SIGTERM), 0);
  EXPECT_EQ(hourlark->wait(), 0);
}

}  // namespace
