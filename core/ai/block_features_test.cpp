/*
 * Checks the rendered text, the dominant choice and the totals of block_features on small
 * hand-built blocks. One test follows an ordinary block through to the exact output, the other
 * covers breaks, title limits, the app limit and ties.
 */
#include "ai/block_features.h"

#include <gtest/gtest.h>

#include "testing/time_zone.h"

namespace ai::features {
namespace {

activity::Segment seg(std::string app, std::string title, std::int64_t start, std::optional<std::int64_t> end,
                      std::optional<std::string> domain = std::nullopt, std::string kind = "activity") {
  activity::Segment s;
  s.app = std::move(app);
  s.title = std::move(title);
  s.kind = std::move(kind);
  s.started_at = start;
  s.ended_at = end;
  s.domain = std::move(domain);
  return s;
}

constexpr std::int64_t kMin = 60'000;

TEST(BlockFeatures, DescribesAppsSitesAndTitles) {
  // The header prints local time, so the zone is pinned to make the expected hours hold on any
  // machine.
  testing_support::ScopedTimeZone utc("UTC");
  // Tuesday 2026-12-01 10:00 UTC.
  const std::int64_t t0 = 1'796'119'200'000;
  const std::vector<activity::Segment> segments{
      seg("Safari", "Pull requests", t0, t0 + 20 * kMin, "example.com"),
      seg("Code", "notes.txt \u2014 proj", t0 + 20 * kMin, t0 + 30 * kMin),
      seg("Code", "x", t0 - 10 * kMin, t0),  // only touches the block
      seg("Lunch", "", t0, t0 + 30 * kMin, std::nullopt, "break"),
  };
  auto f =
      block_features(t0, t0 + 30 * kMin, segments, PreviousEntry{"Coding", t0 - 45 * kMin, t0 - 2 * kMin});
  // Safari has 20 of 30 counted minutes and Code 10, hence 67% and 33%. The break and the segment
  // ending at t0 leave no trace.
  EXPECT_EQ(f.apps, "Safari 67% example.com: \"Pull requests\"\nCode 33%: \"notes.txt \u2014 proj\"");
  EXPECT_EQ(f.text, "Tue 10:00\u201310:30 (30 min)\n" + f.apps +
                        "\nContext: previous entry = Coding (09:15\u201309:58)");
  ASSERT_TRUE(f.dominant);
  EXPECT_EQ(f.dominant->kind, "domain");
  EXPECT_EQ(f.dominant->key, "example.com");
  EXPECT_DOUBLE_EQ(f.dominant->share, 2.0 / 3.0);
  EXPECT_EQ(f.total_ms, 30u * kMin);
}

TEST(BlockFeatures, EdgeCases) {
  auto empty = block_features(0, kMin, {seg("Idle", "", 0, kMin, std::nullopt, "break")}, std::nullopt);
  EXPECT_EQ(empty.apps, "No app activity");
  EXPECT_FALSE(empty.dominant);
  EXPECT_EQ(empty.total_ms, 0u);

  const std::string title90(90, 'a'), title91(91, 'b');
  auto titles = block_features(
      0, 10 * kMin,
      {seg("Editor", "Editor", 0, kMin), seg("Editor", "   ", kMin, 2 * kMin),
       seg("Editor", title90, 2 * kMin, 3 * kMin), seg("Editor", title91, 3 * kMin, std::nullopt)},
      std::nullopt);
  // The open last segment runs from minute 3 to 10, so its title leads with 7 minutes against 1.
  // It has 91 characters and is cut to 89 plus the ellipsis, while the title of exactly 90 stays
  // whole. The title equal to the app name and the blank one are left out.
  EXPECT_EQ(titles.apps, "Editor 100%: \"" + std::string(89, 'b') + "\u2026\", \"" + title90 + "\"");

  std::vector<activity::Segment> seven;
  for (int i = 0; i < 7; ++i) seven.push_back(seg("App" + std::to_string(i), "", i * kMin, (i + 1) * kMin));
  auto f = block_features(0, 7 * kMin, seven, std::nullopt);
  // Six of the seven apps are listed, and the final newline is trimmed, which leaves five.
  EXPECT_EQ(std::count(f.apps.begin(), f.apps.end(), '\n'), 5);
  // Equal times: the app key with the smaller name wins.
  ASSERT_TRUE(f.dominant);
  EXPECT_EQ(f.dominant->key, "App0");
}

}  // namespace
}  // namespace ai::features
