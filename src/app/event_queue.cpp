/*
 * Keeps at most one waiting build per kind and runs the builds on the thread inside run(), with
 * the lock released.
 */
#include "app/event_queue.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>

namespace lib {

void EventQueue::post(std::string kind, std::function<void()> build) {
  {
    std::lock_guard lock(mutex_);
    bool merged = false;
    for (auto& [k, fn] : waiting_) {
      if (k != kind) continue;
      // The place is kept: posting a, b, a leaves a, b with the newer a.
      fn = std::move(build);
      merged = true;
      break;
    }
    if (!merged) waiting_.emplace_back(std::move(kind), std::move(build));
  }
  posted_.notify_one();
}

void EventQueue::run(std::stop_token stop) {
  for (;;) {
    std::vector<std::pair<std::string, std::function<void()>>> batch;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, stop, [&] { return !waiting_.empty(); });
      if (stop.stop_requested()) return;
      // Taking the whole batch lets a build post again without deadlock; stop is not looked at
      // until this batch is finished.
      batch.swap(waiting_);
    }
    for (auto& [kind, build] : batch) {
      try {
        build();
      } catch (const std::exception& e) {
        std::fputs(fmt::format("change event failed: {}\n", e.what()).c_str(), stderr);
      } catch (...) {
        std::fputs("change event failed: unknown error\n", stderr);
      }
    }
  }
}

}  // namespace lib
