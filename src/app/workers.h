// lib::Workers: the owner of the program's background threads. Each thread has
// a name, a stop token and a body whose failures end only that thread; the
// owner stops and joins them all, newest first. Any thread may spawn; stop_all
// runs on the owner's thread (at shutdown, or from the destructor).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace lib {

class Workers {
 public:
  using Body = std::function<void(std::stop_token)>;

  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { stop_all(); }

  // Starts `body` on a new thread named `name` (the first 15 bytes show in
  // the system's thread lists). An exception leaving the body prints
  // "<name> failed: <what>" and ends only that thread. A thread spawned after
  // stop_all began starts with its stop already requested. Throws
  // std::system_error when the system cannot start a thread.
  void spawn(std::string name, Body body);

  // Stops the threads one at a time in reverse start order: requests stop on
  // the newest and joins it before the next; threads spawned meanwhile
  // included.
  void stop_all();

 private:
  std::mutex mutex_;
  std::vector<std::jthread> threads_;
  bool stopping_ = false;
};

// Waits `timeout`, or less when stop is requested; answers true when stop was
// requested. The way background loops pause between rounds.
bool wait_for_stop(std::stop_token stop, std::chrono::milliseconds timeout);

}  // namespace lib
