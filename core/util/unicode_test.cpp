#include "util/unicode.h"

#include <gtest/gtest.h>

namespace {

TEST(Unicode, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string_view in, trimmed, start, end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\n\r\v\f", "", "", ""},
      {"  a b \t\n", "a b", "a b \t\n", "  a b"},
      // No-break space, ideographic space, next line, paragraph separator.
      {"\xc2\xa0x\xe3\x80\x80", "x", "x\xe3\x80\x80", "\xc2\xa0x"},
      {"\xc2\x85x\xe2\x80\xa9", "x", "x\xe2\x80\xa9", "\xc2\x85x"},
      // Zero-width space and the byte-order mark are not white space.
      {"\xe2\x80\x8bx\xef\xbb\xbf", "\xe2\x80\x8bx\xef\xbb\xbf", "\xe2\x80\x8bx\xef\xbb\xbf",
       "\xe2\x80\x8bx\xef\xbb\xbf"},
      // An invalid byte is kept, never read as a space or split.
      {" \xff ", "\xff", "\xff ", " \xff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(util::trim_start(c.in), c.start) << c.in;
    EXPECT_EQ(util::trim_end(c.in), c.end) << c.in;
    EXPECT_EQ(util::is_blank(c.in), c.trimmed.empty()) << c.in;
  }
}

TEST(Unicode, FullCaseMapping) {
  struct Case {
    std::string_view in, lower, upper;
  };
  const Case cases[] = {
      {"Hello, World", "hello, world", "HELLO, WORLD"},
      {"stra\xc3\x9f"
       "e",
       "stra\xc3\x9f"
       "e",
       "STRASSE"},
      // The ligature fi upper-cases to two letters.
      {"\xef\xac\x81", "\xef\xac\x81", "FI"},
      // Capital I with dot above lower-cases to i and a combining dot, in
      // every locale (no Turkish rules).
      {"\xc4\xb0", "i\xcc\x87", "\xc4\xb0"},
      // A word-final capital sigma becomes the final form.
      {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82",
       "\xce\x9f\xce\x94\xce\x9f\xce\xa3"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::to_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(util::to_upper(c.in), c.upper) << c.in;
  }
  // Long text that grows on upper-casing still maps completely.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "\xc3\x9f";
  EXPECT_EQ(util::to_upper(many), std::string(2000, 'S'));
  // Invalid input comes out as valid text.
  EXPECT_EQ(util::to_lower("A\xff"), "a\xef\xbf\xbd");
}

TEST(Unicode, CountingAndCuttingByScalarValues) {
  struct Case {
    std::string_view in;
    std::size_t count;
    std::size_t cut;
    std::string_view prefix;
  };
  const Case cases[] = {
      {"", 0, 3, ""},
      {"h\xc3\xa9llo", 5, 2, "h\xc3\xa9"},
      {"\xf0\x9f\x98\x80"
       "a",
       2, 1, "\xf0\x9f\x98\x80"},
      {"abc", 3, 3, "abc"},
      {"abc", 3, 10, "abc"},
      {"abc", 3, 0, ""},
      // A truncated sequence counts once, as its replacement would.
      {"a\xe2\x82", 2, 1, "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::count_scalars(c.in), c.count) << c.in;
    EXPECT_EQ(util::truncate_scalars(c.in, c.cut), c.prefix) << c.in;
    EXPECT_EQ(util::count_scalars(c.in), util::count_scalars(util::make_valid_utf8(c.in)));
  }
}

TEST(Unicode, InvalidSequencesAreReplacedOnePerMaximalPart) {
  const std::string r = "\xef\xbf\xbd";
  struct Case {
    std::string_view in;
    std::string out;
  };
  const Case cases[] = {
      {"plain \xc3\xa9 \xf0\x9f\x98\x80", "plain \xc3\xa9 \xf0\x9f\x98\x80"},
      {"\xff", r},
      {"a\xc3", "a" + r},
      {"\xe2\x82"
       "b",
       r + "b"},  // truncated three-byte form
      {"\xf0\x90\x80"
       "World",
       r + "World"},                             // truncated four-byte form
      {"\xc0\xaf", r + r},                       // overlong
      {"\xe0\x80\xaf", r + r + r},               // overlong three-byte form
      {"\xed\xa0\x80", r + r + r},               // surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},       // above U+10FFFF
      {"\x80\x80", r + r},                       // stray continuation bytes
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF itself
      {std::string_view("\0", 1), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::make_valid_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(util::is_valid_utf8(c.in), c.out == c.in) << c.in;
    EXPECT_TRUE(util::is_valid_utf8(util::make_valid_utf8(c.in)));
    // The first sequence alone: well-formed exactly when the replacement keeps it.
    const std::size_t n = util::valid_sequence_at(c.in, 0);
    EXPECT_EQ(n > 0, !c.out.starts_with(r)) << c.in;
    EXPECT_TRUE(c.out.starts_with(c.in.substr(0, n))) << c.in;
  }
}

}  // namespace
