/*
 * Checks the word splitting first and then the features built on it. The first test compares words
 * as UTF-8 through a small encoder; the second compares the features of texts that differ in case,
 * punctuation or word order.
 */
#include "text_features.h"

#include <gtest/gtest.h>

namespace hourlark_ml {
namespace {

// The expected words are written as UTF-8, while text_words returns code points. The three
// branches encode up to U+FFFF: U+00E9 becomes C3 A9.
std::vector<std::string> utf8_words(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& word : text_words(text)) {
    std::string s;
    for (const char32_t c : word) {
      if (c < 0x80) {
        s += static_cast<char>(c);
      } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    out.push_back(s);
  }
  return out;
}

TEST(TextWords, SplitsOnAnythingButLettersDigitsAndMarksAndFoldsCase) {
  const struct {
    std::string in;
    std::vector<std::string> words;
  } cases[] = {
      {"main.cpp - Hourlark - Code Editor", {"main", "cpp", "hourlark", "code", "editor"}},
      {"Re: Invoice #42 (March)", {"re", "invoice", "42", "march"}},
      {"STRASSE Straße", {"strasse", "strasse"}},     // full case folding
      {"Cafe\xCC\x81 ÉTÉ", {"cafe\xCC\x81", "été"}},  // combining accent stays in its word
      {"  \t--//  ", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_words(c.in), c.words) << c.in;
}

TEST(TextFeatures, SameWordsGiveSameFeaturesWhateverTheCaseOrPunctuation) {
  std::vector<HashedFeature> a, b, c;
  append_text_features("Quarterly REPORT: draft", a);
  append_text_features("quarterly report -- Draft!", b);
  append_text_features("draft quarterly report", c);
  // Must end the test on a mismatch, since the loop below indexes b by a's size.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].hash, b[i].hash);
    EXPECT_EQ(a[i].weight, b[i].weight);
  }
  // Word order changes the word pairs only.
  ASSERT_EQ(a.size(), c.size());
  // Both hold the pair "quarterly report"; a adds "report draft" where c adds "draft quarterly".
  EXPECT_NE(a, c);
  std::vector<HashedFeature> none;
  append_text_features(" ... ", none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace hourlark_ml
