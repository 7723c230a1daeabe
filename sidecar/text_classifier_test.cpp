/*
 * Checks the classifier through its public interface: how well it learns, the shape of its
 * answers, the damping of repeated names, and the round trip through bytes. Most tests train on
 * generated titles with fixed seeds, so a failure repeats on each run. The damping test and the
 * damage test build their own small rows, because they depend on exact contents.
 */
#include "text_classifier.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "sample_titles.h"

namespace hourlark_ml {
namespace {

// Groups the rows in the form train() takes; within a label the titles keep their generated order.
std::map<std::string, std::vector<std::string>> by_label(const std::vector<sample::Title>& titles) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& t : titles) out[t.label].push_back(t.text);
  return out;
}

// The share of titles whose predicted label is the right one; `titles` must not be empty, as its
// size is the divisor.
double accuracy(const TextClassifier& model, const std::vector<sample::Title>& titles) {
  std::size_t right = 0;
  for (const auto& t : titles) right += model.predict(t.text) == t.label ? 1 : 0;
  return static_cast<double>(right) / static_cast<double>(titles.size());
}

TEST(TextClassifier, LearnsKindsOfWorkFromTitlesWellAboveChance) {
  // Guessing would reach about 0.5 with two kinds and 0.125 with eight, so the last bar is the
  // lower one and yet far above chance.
  const struct {
    std::size_t kinds;
    std::size_t train_rows;
    double at_least;
  } cases[] = {{2, 60, 0.9}, {2, 400, 0.95}, {8, 800, 0.85}};
  for (const auto& c : cases) {
    const auto model = TextClassifier::train(by_label(sample::titles(c.train_rows, 1, c.kinds)));
    ASSERT_EQ(model.labels().size(), c.kinds);
    // Held-out titles come from another seed: new combinations of the words.
    EXPECT_GE(accuracy(model, sample::titles(300, 99, c.kinds)), c.at_least) << c.kinds << " kinds";
  }
}

TEST(TextClassifier, ProbabilitiesAndHypotheses) {
  const auto model = TextClassifier::train(by_label(sample::titles(240, 3, 8)));
  EXPECT_TRUE(std::is_sorted(model.labels().begin(), model.labels().end()));
  // The texts range from typical titles to unseen words and no text at all; each must still yield
  // a full distribution over the eight labels.
  for (const char* text : {"Re: contract renewal - Mail", "", "completely unseen words zyx", "parser.cpp"}) {
    const auto p = model.probabilities(text);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-9) << text;
    const auto top3 = model.hypotheses(text, 3);
    ASSERT_EQ(top3.size(), 3u);
    EXPECT_GE(top3[0].second, top3[1].second);
    EXPECT_GE(top3[1].second, top3[2].second);
    EXPECT_EQ(top3[0].first, model.predict(text));
    // Asking for more labels than exist returns all eight, without padding.
    EXPECT_EQ(model.hypotheses(text, 20).size(), 8u);
  }
  EXPECT_EQ(model.predict("Fwd: invoice March - Mail"), "Correspondence");
}

TEST(TextClassifier, ANameThatEveryTitleRepeatsDoesNotOutvoteTheWordsOfTheWork) {
  // Coding mostly happens in the repository atlas, reviews mostly in boreal.
  std::map<std::string, std::vector<std::string>> rows;
  const char* files[] = {"main.cpp", "parser.cpp", "lexer.h", "build.ninja", "util.cpp", "README.md"};
  for (int i = 0; i < 60; ++i) {
    // False for i = 0, 10, ..., 50, so 6 of the 60 rows in each class name the other repository.
    // The name is thus a strong hint of the class but not proof.
    const bool usual = i % 10 != 0;
    rows["Coding"].push_back(fmt::format("Code 100%: \"{} — {}\"", files[i % 6], usual ? "atlas" : "boreal"));
    rows["Review"].push_back(
        fmt::format("Firefox 100%: \"review pull request {} — {}\"", i, usual ? "boreal" : "atlas"));
  }
  const auto model = TextClassifier::train(rows);
  // A review of atlas, beside windows whose titles name atlas but say
  // nothing else the model knows. Were the eight mentions of atlas summed
  // plainly, the review would stay barely ahead (about 0.6).
  std::string block = "Firefox 20%: \"review pull request 7 — atlas\"";
  const char* unknown[] = {"notes", "index", "draft", "todo", "plan", "ideas", "misc", "log"};
  // Adds eight windows in two groups of four: k = 0 opens the Notes line, k = 4 the Files line,
  // and the others are joined with a comma. With the review itself, atlas appears nine times.
  for (std::size_t k = 0; k < std::size(unknown); ++k) {
    block += fmt::format("{}\"{} — atlas\"", k % 4 == 0 ? (k == 0 ? "\nNotes 50%: " : "\nFiles 30%: ") : ", ",
                         unknown[k]);
  }
  // Fixes the label order first, because the next check reads Review as index 1.
  ASSERT_EQ(model.labels(), (std::vector<std::string>{"Coding", "Review"}));
  EXPECT_GT(model.probabilities(block)[1], 0.8) << block;
}

TEST(TextClassifier, SameRowsGiveTheSameModelAndItSurvivesSerialization) {
  const auto rows = by_label(sample::titles(200, 5, 3));
  const auto a = TextClassifier::train(rows);
  const auto bytes = a.serialize();
  // Comparing whole byte strings catches a change in any single weight, and so in the order of the
  // training steps.
  EXPECT_EQ(TextClassifier::train(rows).serialize(), bytes);
  const auto b = TextClassifier::deserialize(bytes);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->labels(), a.labels());
  for (const char* text : {"Draft: proposal about budget - Mail", "Terminal - make cache - 42"}) {
    // Exact equality is right here: floats are stored bit for bit, so both models do the same
    // arithmetic.
    EXPECT_EQ(b->probabilities(text), a.probabilities(text));
  }
}

TEST(TextClassifier, DamagedBytesAreRefused) {
  const std::string good = TextClassifier::train({{"a", {"alpha beta"}}, {"b", {"gamma delta"}}}).serialize();
  std::string nan_bias = good;
  const float nan = std::nanf("");
  // The biases are written last, so the final four bytes are the bias of label "b". The length
  // stays the same and the size check still passes.
  std::memcpy(nan_bias.data() + nan_bias.size() - 4, &nan, 4);
  std::string bad_version = good;
  // Byte 4 is the first after the magic and the lowest of the little-endian version, so the
  // version now reads as 2.
  bad_version[4] = 2;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"other magic", "XXXX" + good.substr(4)},
      {"unknown version", bad_version},
      {"cut short", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"non-finite weight", nan_bias},
  };
  // The undamaged bytes must load, or the refusals below would prove nothing about the damage.
  ASSERT_TRUE(TextClassifier::deserialize(good));
  for (const auto& c : cases) {
    const auto r = TextClassifier::deserialize(c.bytes);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), "the model file is damaged or of an unknown kind") << c.name;
  }
}

}  // namespace
}  // namespace hourlark_ml
