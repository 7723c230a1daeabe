/*
 * Builds timer lists from flags and checks both the title and the any-running answer for each,
 * from an empty list to a mixed one. A second test covers the worker pool.
 */
#include "shell/tray_title.h"

#include <gtest/gtest.h>

#include "shell/task_runtime.h"

#include <algorithm>
#include <future>

namespace {

activity::Timer timer(bool running) {
  activity::Timer t;
  // Only whether started_at is set matters to the title, so the value 1 is arbitrary.
  if (running) t.started_at = 1;
  return t;
}

TEST(TrayTitleTest, CountsRunningAndPausedStopwatches) {
  struct Case {
    std::vector<bool> running;
    std::string title;
  };
  const std::vector<Case> cases = {
      {{}, "Hourlark — no trackers"},
      {{true, true}, "Hourlark — 2 running"},
      {{false, false, false}, "Hourlark — nothing running, 3 paused"},
      {{true, false}, "Hourlark — 1 running, 1 paused"},
  };
  for (const auto& c : cases) {
    activity::TimerList list;
    for (bool r : c.running) list.push_back(timer(r));
    EXPECT_EQ(lib::format_tray_title(list), c.title);
    // The expected answer comes from the flags themselves, so the empty list must give false.
    EXPECT_EQ(lib::any_timer_running(list),
              std::find(c.running.begin(), c.running.end(), true) != c.running.end());
  }
}

TEST(TaskRuntimeTest, RunsTasksOffTheCallingThreadAndSurvivesAThrowingOne) {
  shell::TaskRuntime runtime(2);
  runtime.spawn([] { throw std::runtime_error("boom"); });
  std::promise<std::thread::id> ran;
  runtime.spawn([&] { ran.set_value(std::this_thread::get_id()); });
  // get() blocks until the second task has set its thread id.
  EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
}

}  // namespace
