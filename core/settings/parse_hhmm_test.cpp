/*
 * Runs the time parser over a table of accepted and refused spellings, then checks that
 * normalising pads what reads and returns the fallback for what does not.
 */
#include "settings/parse_hhmm.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseHhmm, AcceptsOnlyOneColonBetweenTwoPlainNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> minutes;
  };
  // An empty optional marks a text that must not read. Leading zeros are no fault: "0007:0005" is
  // 7 * 60 + 5 = 425.
  const Case cases[] = {
      {"07:05", 425},          {"7:5", 425},       {"+7:05", 425}, {"07:+05", 425}, {"00:00", 0},
      {"23:59", 1439},         {"0007:0005", 425}, {"24:00", {}},  {"07:60", {}},   {"0700", {}},
      {"07:00:00", {}},        {"07:", {}},        {":05", {}},    {" 07:00", {}},  {"07:00 ", {}},
      {"-1:00", {}},           {"++7:00", {}},     {"+:00", {}},   {"", {}},        {":", {}},
      {"\xef\xbc\x97:00", {}},  // a full-width digit is not an ASCII digit
      {"4294967296:00", {}},    // does not fit 32 bits
      {"4294967295:00", {}},    // fits, but is no hour
      {"0x7:00", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(settings::parse_hhmm(c.text), c.minutes) << '"' << c.text << '"';
}

TEST(ParseHhmm, NormalisesOrFallsBack) {
  EXPECT_EQ(settings::normalize_hhmm("7:5", "19:00"), "07:05");
  EXPECT_EQ(settings::normalize_hhmm("+0:0", "19:00"), "00:00");
  EXPECT_EQ(settings::normalize_hhmm("23:59", "19:00"), "23:59");
  EXPECT_EQ(settings::normalize_hhmm("noon", "12:30"), "12:30");
  // Well formed but out of range, so it takes the fallback just as "noon" does.
  EXPECT_EQ(settings::normalize_hhmm("24:00", "07:00"), "07:00");
}

}  // namespace
