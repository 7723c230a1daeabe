// util::GuardedPool<T>: a few interchangeable values (reading connections)
// lent out one per caller, each to one thread at a time; a caller waits only
// when every value is lent. Poisoned, like util::Guarded, when a guard is
// released while an exception unwinds through its scope. Safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace util {

template <class T>
class GuardedPool {
 public:
  // One lent value; it goes back to the pool when the guard goes away.
  class Guard {
   public:
    Guard(Guard&& o) noexcept
        : owner_(std::exchange(o.owner_, nullptr)),
          index_(o.index_),
          uncaught_at_lock_(o.uncaught_at_lock_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > uncaught_at_lock_)
        owner_->poisoned_.store(true, std::memory_order_relaxed);
      owner_->give_back(index_);
    }

    T& operator*() const { return owner_->values_[index_]; }
    T* operator->() const { return &owner_->values_[index_]; }
    T& get() const { return owner_->values_[index_]; }

   private:
    friend class GuardedPool;
    Guard(GuardedPool* owner, std::size_t index)
        : owner_(owner), index_(index), uncaught_at_lock_(std::uncaught_exceptions()) {}

    GuardedPool* owner_;
    std::size_t index_;
    int uncaught_at_lock_;
  };

  // At least one value.
  explicit GuardedPool(std::vector<T> values) : values_(std::move(values)) {
    for (std::size_t i = values_.size(); i-- > 0;) free_.push_back(i);
  }
  GuardedPool(const GuardedPool&) = delete;
  GuardedPool& operator=(const GuardedPool&) = delete;

  // Waits for a free value. When the pool is poisoned the value goes back at
  // once and the answer is `poisoned_text`.
  util::Result<Guard, std::string> lock(std::string_view poisoned_text) {
    Guard guard = take();
    if (poisoned_.load(std::memory_order_relaxed)) return std::unexpected(std::string(poisoned_text));
    return guard;
  }

  Guard lock_ignoring_poison() { return take(); }

  bool is_poisoned() const { return poisoned_.load(std::memory_order_relaxed); }
  std::size_t size() const { return values_.size(); }

 private:
  Guard take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !free_.empty(); });
    const std::size_t index = free_.back();
    free_.pop_back();
    return Guard(this, index);
  }

  void give_back(std::size_t index) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(index);
    }
    available_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::size_t> free_;
  std::atomic<bool> poisoned_{false};
  std::vector<T> values_;
};

}  // namespace util
