/*
 * Checks the hash and its hex text against fixed values, so a change to either shows up.
 */
#include "util/fnv.h"

#include <gtest/gtest.h>

namespace {

// Evaluated by the compiler: the build breaks if fnv1a64 can no longer run in a constant
// expression.
static_assert(util::fnv1a64("") == 0xcbf29ce484222325ULL);

TEST(Fnv, KnownHashesAndHexText) {
  struct Case {
    std::string_view in;
    std::uint64_t hash;
    const char* hex;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325ULL, "cbf29ce484222325"},
      {"a", 0xaf63dc4c8601ec8cULL, "af63dc4c8601ec8c"},
      {"foobar", 0x85944171f73967e8ULL, "85944171f73967e8"},
      // Bytes above 0x7f count as unsigned; a NUL byte is hashed, not an end.
      {"\xc3\xa9", 0x0ac21707b7181e01ULL, "0ac21707b7181e01"},
      {std::string_view("a\0b", 3), 0xe5d29919042666b2ULL, "e5d29919042666b2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::fnv1a64(c.in), c.hash) << c.hex;
    EXPECT_EQ(util::hex16(util::fnv1a64(c.in)), c.hex);
  }
  // The two ends of the range: padding to sixteen digits, and every bit set.
  EXPECT_EQ(util::hex16(0), "0000000000000000");
  EXPECT_EQ(util::hex16(~std::uint64_t{0}), "ffffffffffffffff");
}

}  // namespace
