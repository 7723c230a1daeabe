/*
 * Checks the reload-or-ask decision with made-up times counted from a zero time point, so no test
 * waits. One test runs tables of stops for a single window, the other interleaves two windows and
 * a forget().
 */
#include "shell/page_recovery.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using namespace std::chrono_literals;
using Step = PageRecovery::Step;

TEST(PageRecovery, ReloadsUntilTheThirdStopWithinAMinuteThenAsks) {
  const PageRecovery::Clock::time_point t0{};
  struct Case {
    const char* name;
    std::vector<std::chrono::seconds> stops;  // after t0, of one window
    Step last;
  };
  // Only the answer to the last stop is compared. In {0, 40, 60} the stop at 0 is exactly a minute
  // old at 60 and drops out, leaving two: Reload. In the burst, 0 has gone by 100, and 100, 101
  // and 102 make three: Ask.
  const Case cases[] = {
      {"a single stop", {0s}, Step::Reload},
      {"two within a minute", {0s, 30s}, Step::Reload},
      {"three within a minute", {0s, 20s, 59s}, Step::Ask},
      {"three spread over more than a minute", {0s, 40s, 60s}, Step::Reload},
      {"the oldest falls out of the minute", {0s, 50s, 70s, 115s}, Step::Reload},
      {"a burst after a quiet spell", {0s, 100s, 101s, 102s}, Step::Ask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecovery r;
    Step step = Step::Reload;
    for (auto s : c.stops) step = r.stopped("main", t0 + s);
    EXPECT_EQ(step, c.last);
    EXPECT_EQ(r.total("main"), static_cast<int>(c.stops.size()));
  }
}

TEST(PageRecovery, CountsEachWindowApartAndStartsAgainAfterTheUserReloads) {
  const PageRecovery::Clock::time_point t0{};
  PageRecovery r;
  EXPECT_EQ(r.stopped("main", t0), Step::Reload);
  EXPECT_EQ(r.stopped("pulse", t0 + 1s), Step::Reload);
  EXPECT_EQ(r.stopped("main", t0 + 2s), Step::Reload);
  EXPECT_EQ(r.stopped("main", t0 + 3s), Step::Ask);
  r.forget("main");
  EXPECT_EQ(r.stopped("main", t0 + 4s), Step::Reload) << "the user's reload starts the count again";
  EXPECT_EQ(r.total("main"), 4) << "the log keeps counting";
  EXPECT_EQ(r.total("reminder"), 0);
}

}  // namespace
}  // namespace shell
