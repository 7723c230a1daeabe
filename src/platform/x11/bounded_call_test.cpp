#include "platform/x11/bounded_call.h"

#include <gtest/gtest.h>

#include <future>

namespace platform {
namespace {

TEST(BoundedCaller, AHungCallCostsItsBudgetOnceThenAnswersNoneAtOnce) {
  BoundedCaller caller(std::chrono::milliseconds(50));
  EXPECT_EQ(caller.call<int>([] { return 7; }), 7);

  std::promise<void> release;
  auto released = release.get_future().share();
  EXPECT_FALSE(caller.call<int>([released] {
    released.wait();
    return 1;
  }));
  EXPECT_TRUE(caller.stuck());
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(caller.call<int>([] { return 2; }));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50))
      << "no second wait while the first call hangs";

  release.set_value();
  while (caller.stuck()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(caller.call<int>([] { return 3; }), 3) << "usable again once the peer answers";
}

// The capture tick asks for the window and then at once for the idle time:
// the second call must never find the caller still busy with the first,
// whose answer is already in hand. The budget is far beyond any load, so
// only a hand-over that answers before it frees the worker can fail here.
TEST(BoundedCaller, ACallRightAfterAnAnsweredOneIsNeverRefused) {
  BoundedCaller caller(std::chrono::seconds(60));
  for (int i = 0; i < 5'000; ++i) {
    ASSERT_EQ(caller.call<int>([i] { return i; }), i) << "call " << i << " found the caller busy";
  }
}

}  // namespace
}  // namespace platform
