#include "breaks/stopwatch_reminders.h"

#include <gtest/gtest.h>

#include "breaks/break_runtime.h"

namespace breaks {
namespace {

constexpr std::uint64_t kMinute = 60'000;
constexpr std::int64_t kStart = 1'800'000'000'000;

activity::Timer running(const char* id, const char* label, std::int64_t started_at) {
  return activity::Timer{
      .id = id, .label = label, .accumulated_ms = 0, .started_at = started_at, .created_at = 0};
}

struct Steps {
  StopwatchReminders r;
  std::uint64_t now = kStart;
  activity::TimerList timers;
  std::optional<HoldBack> hold_back;
  bool held = false;
  // One step a second for `span`.
  void run(std::uint64_t span) {
    for (std::uint64_t t = 0; t < span; t += 1'000) {
      now += 1'000;
      r.tick(now, 180, true, timers, hold_back, held);
    }
  }
  std::optional<std::string> shown() const { return r.shown ? std::optional(r.shown->id) : std::nullopt; }
};

TEST(StopwatchReminders, ARunPastTheLimitIsShownOnceInListOrder) {
  Steps s;
  s.timers = {running("t1", "Write", kStart), running("t2", "Read", kStart + 1)};
  s.run(179 * kMinute);
  EXPECT_FALSE(s.shown()) << "179 minutes";
  s.run(62'000);
  EXPECT_EQ(s.shown(), "t1") << "within a minute of passing 180, the first in the list";
  EXPECT_TRUE(s.r.fired.contains({"t1", kStart}));

  s.timers[0].label = "Writing";
  s.run(1'000);
  EXPECT_EQ(s.r.shown->label, "Writing") << "a renamed stopwatch shows its new label";

  EXPECT_FALSE(s.r.dismiss("t1", kStart + 5)) << "an outdated dismissal is harmless";
  EXPECT_TRUE(s.r.dismiss("t1", kStart));
  s.run(1'000);
  EXPECT_EQ(s.shown(), "t2") << "Keep going shows the next one at once";
  ASSERT_TRUE(s.r.dismiss("t2", kStart + 1));
  s.run(5 * kMinute);
  EXPECT_FALSE(s.shown()) << "each run is reminded once";

  // Restarting a stopwatch is a new run, reminded again after the limit.
  s.timers[0].started_at = static_cast<std::int64_t>(s.now);
  s.run(181 * kMinute);
  EXPECT_EQ(s.shown(), "t1");
  EXPECT_FALSE(s.r.fired.contains({"t1", kStart})) << "the stopped run leaves the stored set";
}

TEST(StopwatchReminders, HeldBackWhileOnBreakAndGivenUpAfterHalfAnHourOfPresenting) {
  Steps s;
  s.timers = {running("t1", "Write", kStart)};
  s.held = true;
  s.run(182 * kMinute);
  EXPECT_FALSE(s.shown()) << "not during a break";
  s.held = false;
  s.run(1'000);
  EXPECT_EQ(s.shown(), "t1") << "shown after the break";

  Steps p;
  p.timers = {running("t1", "Write", kStart)};
  p.hold_back = HoldBack::Presenting;
  p.run(180 * kMinute + 30 * kMinute + 61'000);
  EXPECT_FALSE(p.shown());
  EXPECT_TRUE(p.r.queue.empty()) << "dropped after 30 minutes of presenting";
  EXPECT_TRUE(p.r.fired.contains({"t1", kStart}));
  p.hold_back.reset();
  p.run(2 * kMinute);
  EXPECT_FALSE(p.shown()) << "never shown for that run";
}

TEST(StopwatchReminders, TheSettledRunsAreStoredAsText) {
  EXPECT_EQ(fired_to_text({}), "[]");
  EXPECT_EQ(fired_to_text({{"t3", 1700000000000}}), R"([["t3",1700000000000]])");
  EXPECT_EQ(fired_from_text(R"([["t3",1700000000000],["t1",5]])"),
            (RunSet{{"t1", 5}, {"t3", 1700000000000}}));
  for (const char* bad : {"", "{}", R"([["t3"]])", R"([[3,4]])", "not json"}) {
    EXPECT_TRUE(fired_from_text(bad).empty()) << bad;
  }
}

}  // namespace
}  // namespace breaks
