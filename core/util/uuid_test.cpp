/*
 * Checks the layout of the ids and their order under a still, backward or exhausted clock, and
 * under several threads. Most cases feed UuidV7Generator a constant byte as its randomness, which
 * makes the expected text computable by hand; the others go through uuid_v7 with the real clock
 * and the kernel's random bits.
 */
#include "util/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "activity/clock.h"

namespace {

// 8-4-4-4-12 lower-case hex digits, version 7, variant 10.
bool is_uuid_v7(const std::string& id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = id[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Index 14 opens the third group and holds the version. Index 19 opens the fourth, whose top two
  // bits are 10, leaving 8, 9, a or b.
  return id[14] == '7' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

std::int64_t millis_of(const std::string& id) {
  // The time is the first 12 hex digits; the dash at index 8 is skipped.
  std::string hex = id.substr(0, 8) + id.substr(9, 4);
  return std::stoll(hex, nullptr, 16);
}

util::UuidV7Generator::RandomSource constant(std::uint8_t byte) {
  return [byte](std::span<std::uint8_t> out) { std::fill(out.begin(), out.end(), byte); };
}

TEST(Uuid, FormatAndTimestamp) {
  const auto before = activity::now_ms();
  const std::string id = util::uuid_v7();
  const auto after = activity::now_ms();
  EXPECT_TRUE(is_uuid_v7(id)) << id;
  EXPECT_GE(millis_of(id), before);
  EXPECT_LE(millis_of(id), after);

  util::UuidV7Generator gen(constant(0));
  EXPECT_EQ(gen.next(0x0123456789ab), "01234567-89ab-7000-8000-000000000000");
  util::UuidV7Generator ones(constant(0xff));
  // All random bits set: 0xfff follows the version 7, and the variant byte is 0x80 | 0x3f = 0xbf.
  EXPECT_EQ(ones.next(1), "00000000-0001-7fff-bfff-ffffffffffff");
}

TEST(Uuid, IncreasesWhenTheClockStandsStillOrGoesBack) {
  util::UuidV7Generator gen(constant(0x11));
  // The first seven ids share millisecond 1000 and only count rand_b_ up; 1001 draws afresh, and
  // its repeat counts again.
  const std::int64_t times[] = {1000, 1000, 1000, 999, 0, -5, 1000, 1001, 1001};
  std::vector<std::string> ids;
  for (auto t : times) ids.push_back(gen.next(t));
  for (std::size_t i = 1; i < ids.size(); ++i) {
    EXPECT_LT(ids[i - 1], ids[i]) << "at " << i;
    EXPECT_TRUE(is_uuid_v7(ids[i])) << ids[i];
  }
  // The earlier time is kept while the clock lags; a later time is used as is.
  EXPECT_EQ(millis_of(ids[5]), 1000);
  EXPECT_EQ(millis_of(ids[7]), 1001);
  // A counter with no room left borrows the next millisecond.
  util::UuidV7Generator full(constant(0xff));
  const auto a = full.next(5000);
  // The constant source redraws the same full random part, so only the borrowed millisecond makes
  // this id larger.
  const auto b = full.next(5000);
  EXPECT_LT(a, b);
  EXPECT_EQ(millis_of(b), 5001);
}

TEST(Uuid, UniqueAndOrderedAcrossThreads) {
  constexpr int kThreads = 4, kPerThread = 5000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread appends only to its own list, and the outer vector is already at full size, so
      // the lists need no lock.
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(util::uuid_v7());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& list : made) {
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(list.begin(), list.end());
  }
  // is_sorted accepts equal neighbours, so duplicates show up only here, as a set smaller than
  // 20000.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
