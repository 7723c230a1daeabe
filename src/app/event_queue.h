// lib::EventQueue: change events built and delivered later, on the thread
// that runs the queue, so that the request that caused them answers first.
// Events of the same kind still waiting are merged: a burst of changes builds
// one event. post() from any thread, never waits; run() on one worker thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace lib {

class EventQueue {
 public:
  // Queues `build` under `kind`; one already waiting under the same kind is
  // replaced in its place, since the later one sees the newer state.
  void post(std::string kind, std::function<void()> build);

  // The worker's body: runs what was posted, in order, until stop. A failing
  // build prints "change event failed: {}" and the queue goes on. What is
  // still waiting at stop is dropped: no window is left to tell.
  void run(std::stop_token stop);

 private:
  std::mutex mutex_;
  std::condition_variable_any posted_;
  std::vector<std::pair<std::string, std::function<void()>>> waiting_;
};

}  // namespace lib
