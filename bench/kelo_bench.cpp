// kelo as whole processes on the one-year database: `kelo status`, a 30-day
// entry list and a 365-day per-day report, each offline (kelo opens the
// database itself under app.lock) and online (through a running hourlark).
// Every iteration starts a fresh kelo and waits for it, so the times include
// process start-up. The ranges end where the recorded data ends.
//
// The programs are found beside this benchmark's build folder (../cli/kelo,
// ../src/hourlark), or through KELO_PATH and HOURLARK_PATH.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "one_year_db.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kDayMs = 86'400'000;

std::string program(const char* env, const char* relative) {
  if (const char* p = std::getenv(env)) return p;
  return (fs::canonical("/proc/self/exe").parent_path() / relative).lexically_normal().string();
}

std::string utc_date(std::int64_t ms) {
  const std::time_t t = ms / 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// A home with the one-year database in its data directory.
struct Home {
  Home() {
    char tmpl[] = "/tmp/kelo-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    home = tmpl;
    const fs::path data = fs::path(home) / ".local/share/hourlark";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
    bench::copy_one_year_db(data.string());
  }
  ~Home() {
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  pid_t spawn(const std::string& exe, const std::vector<std::string>& args) const {
    std::vector<std::string> env_s{"HOME=" + home, "TZ=UTC", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_s{exe};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Runs kelo to its end; its exit code.
  int kelo(const std::vector<std::string>& args) const {
    int status = 0;
    waitpid(spawn(program("KELO_PATH", "../cli/kelo"), args), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string home;
};

// hourlark serving the home's database for the life of the object.
struct RunningApp {
  explicit RunningApp(const Home& h) : home(h) {
    pid = home.spawn(program("HOURLARK_PATH", "../src/hourlark"), {"--background"});
    for (int i = 0; i < 600; ++i) {
      if (answering()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "hourlark did not start answering\n");
    std::abort();
  }
  bool answering() const { return home.kelo({"--json", "focus", "stop"}) != 3; }
  ~RunningApp() {
    home.kelo({"app", "quit"});
    int status = 0;
    waitpid(pid, &status, 0);
  }
  const Home& home;
  pid_t pid = -1;
};

std::vector<std::string> command(int which) {
  const auto& db = bench::one_year_db();
  const std::string end = utc_date(db.now_ms);
  switch (which) {
    case 0:
      return {"status"};
    case 1:
      return {"entries", "list", "--from", utc_date(db.now_ms - 30 * kDayMs), "--to", end};
    default:
      return {"report", "--per", "day", "--from", utc_date(db.now_ms - 364 * kDayMs), "--to", end};
  }
}

const char* kNames[] = {"status", "entries list (30 days)", "report per day (365 days)"};

void run_kelo(benchmark::State& state, const Home& home, int which) {
  const auto args = command(which);
  state.SetLabel(kNames[which]);
  if (home.kelo(args) != 0) {
    state.SkipWithError("kelo failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(home.kelo(args));
}

void BM_KeloOffline(benchmark::State& state) {
  static Home home;
  run_kelo(state, home, static_cast<int>(state.range(0)));
}

void BM_KeloOnline(benchmark::State& state) {
  static Home home;
  static RunningApp app(home);
  run_kelo(state, home, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_KeloOffline)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeloOnline)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
