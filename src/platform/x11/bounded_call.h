// platform::BoundedCaller: runs blocking calls to a desktop peer (the X
// server) on a thread of its own, and lets the caller wait only a bounded
// time for the answer. A peer that hangs costs the caller its budget once;
// while that call is stuck every later call answers none at once. Calls from
// one thread at a time; the worker is owned and joined on destruction.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace platform {

class BoundedCaller {
 public:
  explicit BoundedCaller(std::chrono::milliseconds budget);
  ~BoundedCaller();
  BoundedCaller(const BoundedCaller&) = delete;
  BoundedCaller& operator=(const BoundedCaller&) = delete;

  // fn's answer, or none when the budget ran out or an earlier call is still stuck.
  // The worker marks itself free before it hands the answer over, so a call
  // made right after an answered one never finds it busy.
  template <class T>
  std::optional<T> call(std::function<T()> fn) {
    auto slot = std::make_shared<Slot<T>>();
    if (!submit([fn = std::move(fn), slot]() -> Delivery {
          auto value = std::make_shared<T>(fn());
          return [slot, value] { slot->set(std::move(*value)); };
        })) {
      return std::nullopt;
    }
    return slot->wait_for(budget_);
  }

  // Whether a call that outlived its budget is still running.
  bool stuck();

 private:
  template <class T>
  struct Slot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> value;
    void set(T v) {
      std::lock_guard lock(mutex);
      value = std::move(v);
      ready.notify_all();
    }
    std::optional<T> wait_for(std::chrono::milliseconds budget) {
      std::unique_lock lock(mutex);
      ready.wait_for(lock, budget, [&] { return value.has_value(); });
      return value;
    }
  };

  // A job runs the call and gives back how to hand its answer over.
  using Delivery = std::function<void()>;
  using Job = std::function<Delivery()>;
  bool submit(Job job);
  void loop(std::stop_token stop);

  std::chrono::milliseconds budget_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  Job job_;
  bool busy_ = false;
  std::jthread worker_;
};

}  // namespace platform
