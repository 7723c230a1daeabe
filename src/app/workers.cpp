#include "app/workers.h"

#include <pthread.h>

#include <fmt/format.h>

#include <condition_variable>
#include <cstdio>
#include <exception>

namespace lib {

namespace {

void run_caught(const std::string& name, const Workers::Body& body, std::stop_token stop) {
  try {
    body(std::move(stop));
  } catch (const std::exception& e) {
    std::fputs(fmt::format("{} failed: {}\n", name, e.what()).c_str(), stderr);
  } catch (...) {
    std::fputs(fmt::format("{} failed: unknown error\n", name).c_str(), stderr);
  }
}

}  // namespace

void Workers::spawn(std::string name, Body body) {
  std::lock_guard lock(mutex_);
  std::jthread thread([name, body = std::move(body)](std::stop_token stop) {
    // Linux keeps at most 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    run_caught(name, body, std::move(stop));
  });
  if (stopping_) thread.request_stop();
  threads_.push_back(std::move(thread));
}

void Workers::stop_all() {
  for (;;) {
    std::vector<std::jthread> threads;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      threads.swap(threads_);
    }
    if (threads.empty()) return;
    // One at a time, newest first: a later thread may use what an earlier
    // one provides, so the earlier keeps running until the later has ended.
    while (!threads.empty()) {
      threads.back().request_stop();
      if (threads.back().joinable()) threads.back().join();
      threads.pop_back();
    }
  }
}

bool wait_for_stop(std::stop_token stop, std::chrono::milliseconds timeout) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  return woken.wait_for(lock, stop, timeout, [] { return false; }) || stop.stop_requested();
}

}  // namespace lib
