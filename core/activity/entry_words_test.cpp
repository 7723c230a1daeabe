/*
 * Checks each word list against literal copies of its texts, then parses the words and a foreign
 * one. list() hides the enumeration type behind plain functions, so five different types fit in
 * one table and one loop.
 */
#include "activity/entry_words.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One enumeration: its words (the texts of the database and of the peers,
// which must never change), whether each parses back to the value whose word
// it is, and the refusal of a word from outside the list.
struct WordList {
  std::vector<std::string> words;
  std::function<bool(std::size_t, std::string_view)> round_trips;
  std::function<std::string(std::string_view)> refusal;
};

template <class E, std::size_t N>
WordList list(const std::array<std::string_view, N>& words,
              util::Result<E, std::string> (*parse)(std::string_view)) {
  // The lambdas copy the parser's pointer, so they stay valid after list() returns.
  return {util::word_vector(words),
          [parse](std::size_t i, std::string_view w) {
            const auto v = parse(w);
            // The enumerators count from zero, so position i must be the value of word i; a
            // reordered list fails here.
            return v && *v == static_cast<E>(i) && activity::word(*v) == w;
          },
          [parse](std::string_view w) {
            const auto v = parse(w);
            return v ? std::string("accepted") : v.error();
          }};
}

TEST(EntryWords, EveryWordRoundTripsAndOthersAreRefused) {
  using namespace activity;
  // The words are spelled out again, so a changed text or order in the lists is noticed. The
  // refused words show that case and a trailing space matter, and that "building" is an entry
  // status but not a filter word.
  const struct {
    WordList list;
    std::vector<std::string> words;
    const char* unknown;
    const char* error;
  } cases[] = {
      {list(kEntryStatusWords, parse_entry_status),
       {"building", "pending", "processing", "approved"},
       "Approved",
       "unknown entry status Approved"},
      {list(kEntrySourceWords, parse_entry_source),
       {"auto", "manual"},
       "imported",
       "unknown entry source imported"},
      {list(kStatusFilterWords, parse_status_filter),
       {"pending", "approved"},
       "building",
       "unknown status filter building"},
      {list(kReportGroupWords, parse_report_group),
       {"project", "client", "category", "app", "status", "none"},
       "Project",
       "unknown grouping Project"},
      {list(kExportFormatWords, parse_export_format), {"csv", "json"}, "csv ", "unknown export format csv "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.list.words, c.words);
    for (std::size_t i = 0; i < c.words.size(); ++i)
      EXPECT_TRUE(c.list.round_trips(i, c.words[i])) << c.words[i];
    EXPECT_EQ(c.list.refusal(c.unknown), c.error);
  }
}

}  // namespace
