// The screens' commands against the program's locks and main thread on the
// one-year database, sent through the web interface's dispatcher as the page
// sends them: the calendar's month and day, My Timesheet's month, the
// projects screen and a year's queries. Meanwhile a capture tick takes the
// store lock every few milliseconds as the capture thread does every second.
// Counters: the tick's longest wait for the store lock (target < 20 ms) and
// the longest step the main thread ran while the screens loaded, which is
// the main loop's longest stall (target < 50 ms). With `inline` set, the
// runtime's tasks run on the main thread too, as every query did when it
// was answered in the dispatcher: the figure to compare with. With `rebuild`
// set, the calendar's regrouping of its month (a write, under the store
// lock) runs among them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/app.h"
#include "app/main_loop.h"
#include "commands/dispatcher.h"
#include "one_year_db.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr std::int64_t kDay = 86'400'000;

struct Command {
  std::string name;
  std::string args;
};

// What the screens ask for when they open, over the year's last month.
std::vector<Command> screen_loads(std::int64_t year_start, std::int64_t now) {
  const std::int64_t day = now - now % kDay;
  const std::int64_t month = day - 30 * kDay;
  const std::int64_t grid = day - 41 * kDay;
  std::string grid_days;
  for (std::int64_t d = grid; d <= day + kDay; d += kDay)
    grid_days += (grid_days.empty() ? "" : ",") + std::to_string(d);
  std::string weeks;
  for (std::int64_t w = year_start; w < now; w += 7 * kDay)
    weeks += (weeks.empty() ? "" : ",") + std::to_string(w);
  weeks += "," + std::to_string(now);
  const auto range = [](std::int64_t from, std::int64_t to) {
    return fmt::format(R"({{"startMs":{},"endMs":{}}})", from, to);
  };
  return {
      // the calendar's month: the grid's rebuild, roll-up and breaks
      {"rebuild_time_entries", range(grid, day + kDay - 1)},
      {"entry_rollup", fmt::format(R"({{"filter":{},"boundaries":[{}],"groupBy":"category"}})",
                                   range(grid, day + kDay), grid_days)},
      {"list_breaks", fmt::format(R"({{"sinceMs":{},"untilMs":{}}})", grid, day + kDay)},
      // the calendar's day
      {"list_time_entries", range(day - kDay, day - 1)},
      {"activity_snapshot", fmt::format(R"({{"sinceMs":{},"endMs":{}}})", day - kDay, day)},
      // My Timesheet's month
      {"list_time_entries", range(month, day + kDay - 1)},
      // the projects screen
      {"list_projects", "{}"},
      {"list_clients", "{}"},
      {"list_categories", "{}"},
      {"project_stats",
       fmt::format(R"({{"rangeStart":{},"rangeEnd":{},"monthStart":{}}})", month, now, month)},
      // a year's queries
      {"query_time_entries", fmt::format(R"({{"filter":{},"limit":5000}})", range(year_start, now))},
      {"entry_rollup", fmt::format(R"({{"filter":{},"boundaries":[{}],"groupBy":"project"}})",
                                   range(year_start, now), weeks)},
  };
}

struct Program {
  testing_support::TempDir dir;
  std::unique_ptr<lib::MainLoop> main_loop = lib::make_headless_loop();
  lib::AppHandle app;

  Program() {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("HOME", dir.path().c_str(), 1);
    const std::string data = (dir.path() / "data").string();
    std::filesystem::create_directories(data);
    bench::copy_one_year_db(data);
    auto state = AppState::open(data);
    if (!state) std::abort();
    app = std::make_shared<lib::App>(std::move(*state), data, *main_loop);
  }
};

// The main thread's queue: answers that the runtime sends back.
struct MainQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> items;

  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex);
    items.push_back(std::move(fn));
    ready.notify_one();
  }
  std::function<void()> take() {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return !items.empty(); });
    auto fn = std::move(items.front());
    items.pop_front();
    return fn;
  }
};

void BM_ScreensLoadBesideTheCaptureTick(benchmark::State& state) {
  const bool run_inline = state.range(0) != 0;
  const bool with_rebuild = state.range(1) != 0;
  Program p;
  const auto& year = bench::one_year_db();
  auto loads = screen_loads(year.start_ms, year.now_ms);
  if (!with_rebuild) std::erase_if(loads, [](const Command& c) { return c.name == "rebuild_time_entries"; });

  MainQueue main;
  std::mutex tasks_mutex;
  std::vector<std::jthread> tasks;
  commands::Runtime runtime{[&](std::function<void()> task) {
                              if (run_inline) return task();
                              std::lock_guard lock(tasks_mutex);
                              tasks.emplace_back(std::move(task));
                            },
                            [&](std::function<void()> fn) { main.post(std::move(fn)); }};
  const commands::Dispatcher dispatcher(commands::command_set(), commands::Env{p.app, nullptr},
                                        std::move(runtime));

  double tick_wait_max = 0;
  double main_step_max = 0;
  std::string failed;
  for (auto _ : state) {
    std::atomic<bool> loading{true};
    std::jthread tick([&] {
      while (loading.load()) {
        const auto asked = Clock::now();
        {
          auto store = p.app->state().lock_store();
          tick_wait_max = std::max(tick_wait_max, ms_since(asked));
          (void)(*store)->capture_status(year.now_ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::size_t answered = 0;
    for (const auto& c : loads) {
      const auto start = Clock::now();
      dispatcher.dispatch(c.name, *json::parse_text(c.args), [&, name = c.name](commands::Answer a) {
        ++answered;
        if (!a) failed = name + ": " + a.error();
      });
      main_step_max = std::max(main_step_max, ms_since(start));
    }
    while (answered < loads.size()) {
      auto fn = main.take();
      const auto start = Clock::now();
      fn();
      main_step_max = std::max(main_step_max, ms_since(start));
    }
    loading = false;
    tick.join();
    std::lock_guard lock(tasks_mutex);
    tasks.clear();
  }
  if (!failed.empty()) state.SkipWithError(failed.c_str());
  state.counters["tick_store_wait_max_ms"] = tick_wait_max;
  state.counters["main_thread_stall_max_ms"] = main_step_max;
}
BENCHMARK(BM_ScreensLoadBesideTheCaptureTick)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"inline", "rebuild"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
