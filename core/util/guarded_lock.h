// util::Guarded<T>: a value behind a std::mutex that marks itself poisoned when
// a guard is released while an exception unwinds through its scope, so later
// callers see that the value may be half-changed. Safe from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "util/result.h"

namespace util {

template <class T>
class Guarded {
 public:
  // Access to the value while the lock is held. Movable, not copyable; the
  // lock is released when the last owner of the guard goes away.
  class Guard {
   public:
    Guard(Guard&& o) noexcept
        : owner_(std::exchange(o.owner_, nullptr)),
          lock_(std::move(o.lock_)),
          uncaught_at_lock_(o.uncaught_at_lock_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      // More exceptions in flight than when the lock was taken: this scope
      // is being left by an exception, so the value may be inconsistent.
      if (owner_ != nullptr && std::uncaught_exceptions() > uncaught_at_lock_) {
        owner_->poisoned_.store(true, std::memory_order_relaxed);
      }
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    T& get() const { return owner_->value_; }

   private:
    friend class Guarded;
    explicit Guard(Guarded* owner)
        : owner_(owner), lock_(owner->acquire()), uncaught_at_lock_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_at_lock_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the lock. When the value is poisoned the lock is released again
  // and the answer is `poisoned_text`: each lock site names its own failure.
  util::Result<Guard, std::string> lock(std::string_view poisoned_text) {
    Guard guard(this);
    if (poisoned_.load(std::memory_order_relaxed)) {
      return std::unexpected(std::string(poisoned_text));
    }
    return guard;
  }

  // For the few sites that read on after a failure elsewhere (a best-effort
  // cleanup, a last report): the guard even when poisoned.
  Guard lock_ignoring_poison() { return Guard(this); }

  bool is_poisoned() const { return poisoned_.load(std::memory_order_relaxed); }

  // For a long job that takes the lock again and again (a rebuild in
  // pieces), called between two holds without the lock: returns once every
  // thread that was waiting for the lock has had it (at once when none
  // waits). A mutex lets the releasing thread take it straight back before
  // a woken waiter runs, and on a busy machine it does so piece after piece;
  // this keeps a thread that needs the lock every second from waiting longer
  // than one hold.
  void let_waiters_in() {
    const std::uint64_t taken = taken_.load(std::memory_order_acquire);
    const std::uint64_t waiting = waiting_.load(std::memory_order_acquire);
    while (waiting_.load(std::memory_order_acquire) > 0 &&
           taken_.load(std::memory_order_acquire) - taken < waiting) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  // Threads blocked in lock() now.
  std::uint64_t waiters() const { return waiting_.load(std::memory_order_acquire); }

 private:
  std::unique_lock<std::mutex> acquire() {
    waiting_.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock lock(mutex_);
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
    taken_.fetch_add(1, std::memory_order_acq_rel);
    return lock;
  }

  std::mutex mutex_;
  std::atomic<std::uint64_t> waiting_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace util
