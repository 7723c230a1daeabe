#include "embedding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace hourlark_ml {
namespace {

double cosine(const std::vector<float>& a, const std::vector<float>& b) {
  double dot = 0;
  for (std::size_t i = 0; i < a.size(); ++i) dot += static_cast<double>(a[i]) * b[i];
  return dot;  // both have unit length
}

std::vector<float> vec(std::string_view text) {
  auto v = Embedding::vector(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(std::vector<float>(Embedding::kDimension, 0.0f));
}

TEST(Embedding, OneUnitVectorPerTextAndNullForTextsWithoutWords) {
  const Embedding embedding;
  const auto r = embedding.embed({"Quarterly report draft", "", "   ", "--//--", "x", "Inbox (3) - Mail"});
  EXPECT_EQ(r.dimension, Embedding::kDimension);
  ASSERT_EQ(r.vectors.size(), 6u);
  const bool has_vector[] = {true, false, false, false, true, true};
  for (std::size_t i = 0; i < r.vectors.size(); ++i) {
    ASSERT_EQ(r.vectors[i].has_value(), has_vector[i]) << i;
    if (!r.vectors[i]) continue;
    ASSERT_EQ(r.vectors[i]->size(), static_cast<std::size_t>(Embedding::kDimension));
    double norm = 0;
    for (const float v : *r.vectors[i]) norm += static_cast<double>(v) * v;
    EXPECT_NEAR(norm, 1.0, 1e-5);
  }
  const auto empty = embedding.embed({});
  EXPECT_TRUE(empty.vectors.empty());
  EXPECT_EQ(empty.dimension, Embedding::kDimension);
}

TEST(Embedding, RelatedTitlesScoreHigherThanUnrelatedOnes) {
  const struct {
    const char* anchor;
    const char* related;
    const char* unrelated;
  } cases[] = {
      {"Re: invoice for March - Inbox - Mail", "Fwd: March invoice - Mail",
       "parser.cpp - compiler - Code Editor"},
      {"scheduler.cpp - hourlark - Code Editor", "scheduler_test.cpp failing - Code Editor",
       "Quarterly tax return 2024 - Spreadsheet"},
      {"Quarterly report draft", "quarterly REPORT (draft 2)", "Video call with the design team"},
      {"Refactoring the parser", "parser refactor", "Lunch with Ada"},
  };
  for (const auto& c : cases) {
    const auto anchor = vec(c.anchor);
    EXPECT_GT(cosine(anchor, vec(c.related)), cosine(anchor, vec(c.unrelated)) + 0.2) << c.anchor;
  }
  EXPECT_NEAR(cosine(vec("Weekly Planning"), vec("weekly planning!")), 1.0, 1e-6);
}

// A block's app lines name its project in every title; the repetition must
// not outweigh the app and the kind of work, or every block would sit nearest
// to its project's most frequent kind of work.
TEST(Embedding, RepeatedWordsCountLessThanTheirNumber) {
  const auto notes =
      vec("Notes 90%: \"atlas-cache notes.md\", \"atlas-cache plan.md\", \"atlas-cache todo.md\", "
          "\"atlas-cache ideas.md\"");
  const auto other_notes =
      vec("Notes 85%: \"beacon-parser notes.md\", \"beacon-parser draft.md\", \"beacon-parser todo.md\", "
          "\"beacon-parser outline.md\"");
  const auto same_project_code =
      vec("Zed 80%: \"src/main.cpp — atlas-cache\", \"lib/util.h — atlas-cache\", "
          "\"tests/io.cpp — atlas-cache\", \"src/api.ts — atlas-cache\"");
  EXPECT_GT(cosine(notes, other_notes), cosine(notes, same_project_code));
}

// The vectors are stored by the desktop program and compared with vectors
// from later runs, so they must never change silently. When this test fails
// because the method changed on purpose, bump Embedding::kRevision and record
// the new figures here.
TEST(Embedding, VectorsAreFixedForThisRevision) {
  ASSERT_EQ(Embedding::kRevision, 2);
  const auto v = vec("Quarterly report draft - report - Docs");
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const float f : v) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  }
  EXPECT_EQ(h, 0x773d636dada8f65cull) << std::hex << h;
}

}  // namespace
}  // namespace hourlark_ml
