/*
 * Worker threads share one queue: spawn() adds at the back and wakes one worker, and work() takes
 * from the front.
 */
#include "shell/task_runtime.h"

#include <cstdio>
#include <exception>

namespace shell {

TaskRuntime::TaskRuntime(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this](std::stop_token stop) { work(stop); });
}

TaskRuntime::~TaskRuntime() {
  for (auto& t : threads_) t.request_stop();
  ready_.notify_all();
  threads_.clear();  // joins
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskRuntime::work(std::stop_token stop) {
  for (;;) {
    std::function<void()> task;
    {
      // The lock covers only the queue. The task runs after it is released, so other workers can
      // go on and a task may itself call spawn().
      std::unique_lock lock(mutex_);
      if (!ready_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "command task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "command task failed\n");
    }
  }
}

}  // namespace shell
