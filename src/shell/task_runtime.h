// The asynchronous runtime of the web interface's slow commands: a small
// pool of worker threads that run tasks in the order they came. A task's
// answer goes back to the main loop through the task itself. spawn() may be
// called from any thread; the destructor stops the pool, dropping tasks that
// have not started, and joins the threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace shell {

class TaskRuntime {
 public:
  explicit TaskRuntime(int threads);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);

 private:
  void work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::jthread> threads_;
};

}  // namespace shell
