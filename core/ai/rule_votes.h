// Rule votes: the user's matching rules and the apps' default category and
// project, loaded as classification rules, and the vote that credits each
// segment of a block to its most specific matching rule and answers the value
// that holds at least 60 % of the block's time. The loader takes the caller's
// connection; the vote is pure.
#pragma once

#include <optional>
#include <vector>

#include "activity/segment.h"
#include "projects/catalog.h"
#include "util/sqlite.h"

namespace ai::store {

enum class VoteField { Category, Project };

struct RuleVote {
  projects::Rule rule;
  double share = 0;  // 0.6 to 1
  bool operator==(const RuleVote&) const = default;
};

inline constexpr double kMinRuleShare = 0.6;

// Enabled stored rules (of active projects), then one rule per app default.
db::Result<std::vector<projects::Rule>> load_classification_rules(db::Connection& conn);

std::optional<RuleVote> rule_vote(const std::vector<projects::Rule>& rules,
                                  const std::vector<activity::Segment>& segments, VoteField field);

}  // namespace ai::store
