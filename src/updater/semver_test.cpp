/*
 * Tests Version through its public functions, in two tables. The first pairs each text with
 * whether it must parse, and the second lists versions in rising order. A new rule for parsing or
 * ordering can usually be covered by one more row.
 */
#include "updater/semver.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

TEST(Version, ParsesStrictlyAndWritesBack) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"0.9.12", true},
      {"1.4.0-rc.1", true},
      {"1.4.0-alpha-2.x", true},
      {"1.4.0+build.007", true},  // build metadata may carry leading zeros
      {"1.4.0-rc.1+exp.sha.5114f85", true},
      {"18446744073709551615.0.0", true},
      {"18446744073709551616.0.0", false},  // beyond 64 bits
      {"v1.4.0", false},
      {"V1.4.0", false},
      {" 1.4.0", false},
      {"1.4.0 ", false},
      {"1.4", false},
      {"1.4.0.1", false},
      {"01.4.0", false},
      {"1.04.0", false},
      {"1.4.0-01", false},  // numeric pre-release identifiers have no leading zeros
      {"1.4.0-", false},
      {"1.4.0-rc..1", false},
      {"1.4.0+", false},
      {"1.4.0+a_b", false},
      {"release-1.4", false},
      {"", false},
  };
  // Accepted text must also come back unchanged from to_string, so "007" in the build part has to
  // keep its zeros.
  for (const auto& c : cases) {
    auto v = Version::parse(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (v && c.ok) {
      EXPECT_EQ(v->to_string(), c.text);
    }
  }
}

TEST(Version, OrdersByPrecedenceWithBuildMetadataBreakingTies) {
  // Each is lower than the next.
  const char* ascending[] = {
      "0.9.12",        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",         "1.0.0+a",          "1.0.0+a.1",  "1.0.0+b",
      "1.9.0",         "1.10.0",      "1.10.1",        "2.0.0-0",          "2.0.0",
  };
  // Only neighbours are compared, each pair in both directions; the bound i + 1 keeps the second
  // index inside the table.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lo = Version::parse(ascending[i]), hi = Version::parse(ascending[i + 1]);
    ASSERT_TRUE(lo && hi) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(*lo, *hi) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(*hi, *lo) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(*Version::parse("1.4.0-rc.1+x"), *Version::parse("1.4.0-rc.1+x"));
  EXPECT_NE(*Version::parse("1.4.0+a"), *Version::parse("1.4.0+b"));
}

}  // namespace
}  // namespace updater
