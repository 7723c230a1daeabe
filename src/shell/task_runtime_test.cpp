/*
 * Checks, with two workers, that a task that throws doesn't keep the next one from running away
 * from the calling thread.
 */
#include "shell/task_runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

TEST(TaskRuntimeTest, RunsTasksOffTheCallingThreadAndSurvivesAThrowingOne) {
  shell::TaskRuntime runtime(2);
  runtime.spawn([] { throw std::runtime_error("boom"); });
  std::promise<std::thread::id> ran;
  runtime.spawn([&] { ran.set_value(std::this_thread::get_id()); });
  EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
}

}  // namespace
