#include "activity/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(Clock, NowIsWallClockMilliseconds) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
  const std::int64_t now = activity::now_ms();
  const std::int64_t after = (static_cast<std::int64_t>(std::time(nullptr)) + 1) * 1000;
  EXPECT_GE(now, before);
  EXPECT_LT(now, after);
}

}  // namespace
