/*
 * Feeds hand-built evidence to build_suggestions and quick_vote and compares the value, scores,
 * engine, tier, signals and alternatives. The tests start from one source alone, then add a rule
 * vote, growing label counts, empty values and ties. No test sets a calibrator, so the confidences
 * come from the uncalibrated path. Expected signal texts are exact, so a change of wording in the
 * builder shows up here.
 */
#include "ai/suggestion_builder.h"

#include <gtest/gtest.h>

namespace ai::store {
namespace {

// Joins kind and text so that one comparison covers the number, order and wording of the signals.
std::vector<std::string> texts(const ScoredSuggestion& s) {
  std::vector<std::string> out;
  for (const auto& sig : s.signals) out.push_back(sig.kind + ": " + sig.text);
  return out;
}

const DisplayNames kNames{{"c1", "Coding"}, {"c2", "Meetings"}, {"p1", "Apollo"}};

TEST(SuggestionBuilder, LanguageModelAloneAgreeingThreeTimes) {
  SuggestionEvidence ev;
  ev.model_votes = CountMap{{std::string("c1"), 3}};
  ev.model_tries = 3;
  auto s = build_suggestions(ev, kNames);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->value_id, "c1");
  EXPECT_DOUBLE_EQ(s->raw_confidence, 1.0);
  // The raw score is 0.7 * 1.0 / 0.7 = 1.0, but without a calibrator the confidence comes out as
  // 0.9.
  EXPECT_DOUBLE_EQ(s->confidence, 0.9);
  EXPECT_EQ(s->engine, "full");
  EXPECT_EQ(s->tier, "model");
  EXPECT_EQ(texts(*s), std::vector<std::string>{"llm: the on-device model agrees (3 of 3 tries)"});

  ev.model_votes = CountMap{{std::string("c1"), 1}};
  ev.model_tries = 1;
  EXPECT_EQ(texts(*build_suggestions(ev, kNames)),
            std::vector<std::string>{"llm: the on-device model agrees"});

  // Votes present with no tries: engine "full", but no vote and no signal.
  ev.model_tries = 0;
  // With the model's votes left out, this neighbour is the one source in the blend, so c2 wins
  // although the model voted for c1.
  ev.neighbours = {{std::string("c2"), 0.9f}};
  auto none = build_suggestions(ev, kNames);
  EXPECT_EQ(none->engine, "full");
  EXPECT_EQ(none->value_id, "c2");
}

TEST(SuggestionBuilder, ARuleVoteDecidesWithCertainty) {
  SuggestionEvidence ev;
  ev.neighbours = {{std::string("c2"), 0.99f}};
  ev.model_votes = CountMap{{std::string("c2"), 3}};
  ev.model_tries = 3;
  // A share of 0.666 is shown rounded, as 67%.
  ev.dominant = Dominant{"app", "Editor", "Editor", 0.666};
  projects::Rule rule;
  rule.match_kind = "domain";
  rule.pattern = "example.com";
  rule.category_id = "c1";
  rule.origin = "app";
  ev.rule_vote = RuleVote{rule, 0.6};
  auto s = build_suggestions(ev, kNames);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->value_id, "c1");
  EXPECT_EQ(s->confidence, 1.0);
  EXPECT_EQ(s->engine, "rules");
  EXPECT_EQ(s->tier, "rule");
  // The neighbour and the three model votes add no text, since a rule's reasons stand alone.
  EXPECT_EQ(texts(*s),
            (std::vector<std::string>{"dominant: 67% of this block was in Editor",
                                      "rule: Apps default: domain example.com covers 60% of the block"}));
  // Neighbour and model both back c2, so it survives as the alternative to the rule's c1.
  ASSERT_EQ(s->alternatives.size(), 1u);
  EXPECT_EQ(s->alternatives[0].value_id, "c2");
}

TEST(SuggestionBuilder, WeightsGrowWithTheLabelledCount) {
  // One neighbour for c1 (share 0.5) and a personal model sure of c2: the
  // blend moves from c1 to c2 as the personal model matures.
  SuggestionEvidence ev;
  // Similarity 1.0 becomes 1 / (1 + 1) = 0.5, the same share the personal model gives c2, so the
  // weights alone make the difference.
  ev.neighbours = {{std::string("c1"), 1.0f}};
  ev.personal = VoteMap{{std::string("c2"), 0.5}};
  struct Case {
    std::uint32_t labelled;
    double c1, c2;
  };
  // At 0 labelled examples c1 scores 0.33 and c2 0.17. At 500 both reach 0.175 / 0.7 = 0.25, and
  // 5000 changes nothing because maturity is capped. c2 draws level but does not pass c1.
  for (const Case c :
       {Case{0, 0.2 * 0.5 / 0.3, 0.1 * 0.5 / 0.3}, Case{500, 0.35 * 0.5 / 0.7, 0.35 * 0.5 / 0.7},
        Case{5000, 0.35 * 0.5 / 0.7, 0.35 * 0.5 / 0.7}}) {
    ev.labelled_count = c.labelled;
    auto s = build_suggestions(ev, kNames);
    ASSERT_TRUE(s);
    const double top = std::max(c.c1, c.c2);
    EXPECT_NEAR(s->raw_confidence, top, 1e-12) << c.labelled;
    // Equal scores go to the smaller id.
    EXPECT_EQ(s->value_id, "c1");
  }
}

TEST(SuggestionBuilder, EmptyValuesAlternativesAndTies) {
  SuggestionEvidence ev;
  ev.neighbours = {{std::nullopt, 0.9f}};
  EXPECT_FALSE(build_suggestions(ev, kNames)) << "category field: the empty value is no suggestion";
  ev.empty_allowed = true;
  auto project = build_suggestions(ev, kNames);
  ASSERT_TRUE(project);
  // The suggestion exists and its value is empty, which is how "no project" is proposed.
  EXPECT_EQ(project->value_id, std::nullopt);
  EXPECT_EQ(texts(*project),
            std::vector<std::string>{"knn: 1 of your 1 most similar entries had no project"});

  // Similarities of 0 or below still put their values in, at score 0.
  SuggestionEvidence zero;
  // The similarity is clamped to 0, giving 0 / (1 + 0); c2 still wins as the one value present.
  zero.neighbours = {{std::string("c2"), -0.5f}};
  auto z = build_suggestions(zero, kNames);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->raw_confidence, 0.0);

  // Ten values: the winner, eight alternatives, and one at 0.004 left out.
  SuggestionEvidence many;
  many.title_mentions = VoteMap{{std::string("a0"), 0.5}, {std::string("zz"), 0.004}};
  // Nine values tie at 0.1 for eight places, so the order falls to the id and a9 is cut.
  for (int i = 1; i <= 9; ++i) many.title_mentions[std::string("a") + std::to_string(i)] = 0.1;
  auto m = build_suggestions(many, {});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->value_id, "a0");
  ASSERT_EQ(m->alternatives.size(), 8u);
  EXPECT_EQ(m->alternatives[0].value_id, "a1");
  EXPECT_EQ(m->alternatives[7].value_id, "a8");
  // The names passed are empty, hence "Unknown".
  EXPECT_EQ(texts(*m), std::vector<std::string>{"mention: titles mention Unknown (50% of the time)"});
}

TEST(SuggestionBuilder, QuickVoteBlendsNeighboursAndPersonalOnly) {
  EXPECT_FALSE(quick_vote({}, std::nullopt, 0));
  // The outer optional is set and the inner one is empty: "no project" won, unlike the line above,
  // where nothing voted.
  EXPECT_EQ(quick_vote({{std::nullopt, 0.9f}}, std::nullopt, 0), std::optional<ValueId>(ValueId{}));
  // At 500 both weights are 0.35. The neighbour's share is 0.9 / 1.9 = 0.47 against 1.0 for the
  // personal model, so c2 wins.
  EXPECT_EQ(quick_vote({{std::string("c1"), 0.9f}}, VoteMap{{std::string("c2"), 1.0}}, 500),
            std::optional<ValueId>("c2"));
}

}  // namespace
}  // namespace ai::store
