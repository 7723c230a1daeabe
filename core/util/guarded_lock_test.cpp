#include "util/guarded_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kPoisoned = "activity store lock poisoned";

TEST(GuardedLock, GuardsTheValueAcrossThreads) {
  util::Guarded<long> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10'000; ++i) ++*counter.lock(kPoisoned).value();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(**counter.lock(kPoisoned), 40'000);
  EXPECT_FALSE(counter.is_poisoned());
}

TEST(GuardedLock, ThreadThatThrowsInsidePoisonsIt) {
  util::Guarded<std::vector<int>> list;
  std::thread worker([&] {
    try {
      auto guard = list.lock(kPoisoned).value();
      guard->push_back(1);
      throw std::runtime_error("failed half-way");
    } catch (const std::exception&) {
      // Every thread body catches everything; the lock remembers the failure.
    }
  });
  worker.join();

  ASSERT_TRUE(list.is_poisoned());
  auto first = list.lock(kPoisoned);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), kPoisoned);
  // Each site answers its own text, and the refused lock was released again.
  EXPECT_EQ(list.lock("a store lock was poisoned").error(), "a store lock was poisoned");
  auto raw = list.lock_ignoring_poison();
  EXPECT_EQ(*raw, std::vector<int>{1});
}

TEST(GuardedLock, OrdinaryExitsDoNotPoison) {
  util::Guarded<int> value(1);
  // A guard that is moved around and released normally.
  {
    auto guard = value.lock(kPoisoned).value();
    auto moved = std::move(guard);
    *moved = 2;
  }
  // A guard taken and released inside a destructor that runs while another
  // exception unwinds: that exception never passed through the guard's scope.
  struct LocksOnUnwind {
    util::Guarded<int>& v;
    ~LocksOnUnwind() { *v.lock(kPoisoned).value() += 1; }
  };
  try {
    LocksOnUnwind cleanup{value};
    throw std::runtime_error("elsewhere");
  } catch (const std::exception&) {
  }
  // An exception thrown and caught entirely within the guard's scope.
  {
    auto guard = value.lock(kPoisoned).value();
    try {
      throw std::runtime_error("handled inside");
    } catch (const std::exception&) {
    }
  }
  EXPECT_FALSE(value.is_poisoned());
  EXPECT_EQ(**value.lock(kPoisoned), 3);
}

// A job that takes the lock piece after piece lets the threads that waited
// meanwhile in before its next piece, instead of taking the lock straight back.
TEST(GuardedLock, PiecesLetTheWaitersInBetween) {
  util::Guarded<std::vector<std::string>> log;
  auto piece = log.lock(kPoisoned).value();
  piece->push_back("piece 1");
  std::thread tick([&] { log.lock(kPoisoned).value()->push_back("tick"); });
  while (log.waiters() == 0) std::this_thread::yield();
  { auto done = std::move(piece); }
  log.let_waiters_in();
  log.lock(kPoisoned).value()->push_back("piece 2");
  tick.join();
  EXPECT_EQ(**log.lock(kPoisoned), (std::vector<std::string>{"piece 1", "tick", "piece 2"}));
  // With nobody waiting it returns at once.
  log.let_waiters_in();
  EXPECT_EQ(log.waiters(), 0u);
}

}  // namespace
