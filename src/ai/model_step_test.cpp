#include "ai/model_step.h"

#include <gtest/gtest.h>

namespace ai::worker {
namespace {

const store::ValueId kA = std::string("a");
const store::ValueId kB = std::string("b");
const store::ValueId kNone = std::nullopt;

TEST(ModelStep, TheSecondCallIsAskedOnlyWhenTheQuickPickAndTheModelDisagree) {
  struct Case {
    const char* name;
    std::optional<store::ValueId> quick;
    store::CountMap votes;
    bool disagree;
  };
  const Case cases[] = {
      {"same majority", kA, {{kA, 2}, {kB, 1}}, false},
      {"other majority", kA, {{kA, 1}, {kB, 2}}, true},
      {"a tie goes to the smaller value", kA, {{kB, 1}, {kA, 1}}, false},
      {"the absent value sorts first on a tie", kNone, {{kA, 1}, {kNone, 1}}, false},
      {"no quick pick", std::nullopt, {{kA, 3}}, true},
      {"no model votes", kA, {}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(model_disagrees(c.quick, c.votes), c.disagree) << c.name;
}

TEST(ModelStep, VotesOfTwoCallsAddUp) {
  ModelVotes into{{{kA, 1}}, 1};
  merge_model_votes(into, ModelVotes{{{kA, 1}, {kNone, 1}}, 2});
  EXPECT_EQ(into.votes, (store::CountMap{{kA, 2}, {kNone, 1}}));
  EXPECT_EQ(into.tries, 3u);
}

}  // namespace
}  // namespace ai::worker
