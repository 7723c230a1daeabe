// Title mentions: the share of a block's time whose window titles, addresses
// or domains name a project (its name or one of its hint words), the project
// field's evidence beside the learned votes. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/segment.h"
#include "ai/suggestion_builder.h"

namespace ai::store {

// A project with the lower-cased words that mark a mention of it.
struct MentionTokens {
  std::string project_id;
  std::vector<std::string> tokens;
};

// The name and the hint pieces (split at commas and line breaks), trimmed and
// lower-cased; pieces shorter than 3 characters are dropped.
MentionTokens mention_tokens(std::string project_id, std::string_view name,
                             const std::optional<std::string>& hints);

// Per project, its mentioned time over the block's non-break time; empty when
// the block has no such time.
VoteMap title_mentions(const std::vector<MentionTokens>& projects,
                       const std::vector<activity::Segment>& segments);

}  // namespace ai::store
