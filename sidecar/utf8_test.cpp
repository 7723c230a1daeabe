/*
 * Runs repair, validation and trimming over tables of inputs, written as byte escapes where the
 * exact bytes matter.
 */
#include "utf8.h"

#include <gtest/gtest.h>

namespace hourlark_ml {
namespace {

// The number of marks shows where a subpart ends: E2 82 is a legal start and gives one mark, while
// in ED A0 80 the second byte is already out of range, so the three bytes give one each.
TEST(Utf8, RepairReplacesEachMaximalBadSubpartOnce) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\x80z", "a" + fffd + "z"},                     // stray continuation byte
      {"a\xC3", "a" + fffd},                            // truncated at the end
      {"a\xE2\x82z", "a" + fffd + "z"},                 // truncated three-byte form: one mark
      {"\xC0\xAF", fffd + fffd},                        // overlong solidus
      {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate half
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\xFF\xFE", fffd + fffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(repair_utf8(c.in), c.out) << c.in;
    // Input must count as valid exactly when repair leaves it alone, which ties the two functions
    // together.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
    EXPECT_TRUE(is_valid_utf8(repair_utf8(c.in)));
  }
}

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceAndLineBreaksAtBothEnds) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"  Email  ", "Email"},
      {"\t\r\n Deep work \n", "Deep work"},
      {"\xC2\xA0\xE2\x80\x83word\xE3\x80\x80", "word"},  // no-break, em and ideographic spaces
      {"\xE2\x80\xA8line\xC2\x85", "line"},              // line separator, next line
      {"inner  space", "inner  space"},
      {" \n\t ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace hourlark_ml
