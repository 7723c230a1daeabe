#include "util/guarded_pool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kPoisoned = "activity reader lock poisoned";

// Many threads share three values: each value serves one thread at a time,
// and all three are in use together.
TEST(GuardedPool, LendsEachValueToOneThreadAtATime) {
  struct Slot {
    int users = 0;  // touched only by the thread that holds the slot
    long uses = 0;
  };
  std::vector<Slot> slots(3);
  util::GuardedPool<Slot> pool(std::move(slots));
  std::atomic<int> lent{0};
  std::atomic<int> most_lent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2'000; ++i) {
        auto slot = pool.lock(kPoisoned).value();
        EXPECT_EQ(++slot->users, 1);
        ++slot->uses;
        const int now = ++lent;
        for (int seen = most_lent; now > seen && !most_lent.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::yield();
        --lent;
        --slot->users;
      }
    });
  }
  for (auto& t : threads) t.join();
  auto a = pool.lock(kPoisoned).value();
  auto b = pool.lock(kPoisoned).value();
  auto c = pool.lock(kPoisoned).value();
  EXPECT_EQ(a->uses + b->uses + c->uses, 16'000);
  EXPECT_LE(most_lent.load(), 3);
  EXPECT_FALSE(pool.is_poisoned());
}

TEST(GuardedPool, AFailureInsidePoisonsThePoolAndFreesTheValue) {
  std::vector<int> values{1};
  util::GuardedPool<int> pool(std::move(values));
  try {
    auto guard = pool.lock(kPoisoned).value();
    *guard = 2;
    throw std::runtime_error("failed half-way");
  } catch (const std::exception&) {
  }
  ASSERT_TRUE(pool.is_poisoned());
  EXPECT_EQ(pool.lock(kPoisoned).error(), kPoisoned);
  // The refused lock gave its value back: the one value is free again.
  EXPECT_EQ(*pool.lock_ignoring_poison(), 2);
}

}  // namespace
