/*
 * Checks the splitting of names and hints into tokens, then the shares computed from them over
 * hand-made segments.
 */
#include "ai/title_mentions.h"

#include <gtest/gtest.h>

namespace ai::store {
namespace {

// Builds a segment of whole minutes; the start is fixed because only the length matters to the
// shares.
activity::Segment seg(std::string title, std::int64_t minutes, std::string kind = "activity",
                      std::optional<std::string> domain = std::nullopt) {
  activity::Segment s;
  s.app = "Firefox";
  s.title = std::move(title);
  s.kind = std::move(kind);
  s.started_at = 1'000;
  s.ended_at = 1'000 + minutes * 60'000;
  s.domain = std::move(domain);
  return s;
}

TEST(MentionTokens, NameAndHintPiecesOfThreeOrMoreCharactersLowerCased) {
  // The hints split into qa, Backend, API-v2, an empty piece, a blank one and x; just two reach
  // three characters, and the name QA does not.
  EXPECT_EQ(mention_tokens("p", "QA", std::string("qa, Backend\nAPI-v2\r\n  ,x")).tokens,
            (std::vector<std::string>{"backend", "api-v2"}));
  // Only the ends are trimmed: a name of two words stays one token and must appear as a phrase.
  EXPECT_EQ(mention_tokens("p", "  Atlas API ", std::nullopt).tokens,
            (std::vector<std::string>{"atlas api"}));
}

TEST(TitleMentions, SharesOfNonBreakTimeNamingEachProject) {
  const std::vector<MentionTokens> projects = {
      mention_tokens("atlas", "Atlas API", std::string("atlas-cache")),
      mention_tokens("qa", "QA", std::string("qa, backend"))};
  auto open = seg("Atlas API review", 0);
  open.ended_at.reset();  // counts no time
  const std::vector<activity::Segment> block = {
      seg("ATLAS API sync with Ana", 10),                     // the name, in another case
      seg("Pull request", 5, "activity", "atlas-cache.dev"),  // a hint word in the domain
      seg("qa checklist", 5),                                 // "qa" is too short to count
      seg("backend deploy — Atlas API", 20),                  // names both projects
      seg("Idle", 60, "break"),                               // not part of the block's time
      open,
  };
  const VoteMap shares = title_mentions(projects, block);
  ASSERT_EQ(shares.size(), 2u);
  // Atlas is named for 10 + 5 + 20 = 35 minutes of 10 + 5 + 5 + 20 = 40; the break and the open
  // segment add nothing to either sum.
  EXPECT_DOUBLE_EQ(shares.at(std::string("atlas")), 35.0 / 40.0);
  EXPECT_DOUBLE_EQ(shares.at(std::string("qa")), 20.0 / 40.0);
}

TEST(TitleMentions, NoTimeGivesNoShares) {
  const std::vector<MentionTokens> projects = {mention_tokens("atlas", "Atlas API", std::nullopt)};
  // The title matches, but a block of breaks has a total of 0, which must give an empty map and
  // not a division by zero.
  EXPECT_TRUE(title_mentions(projects, {seg("Atlas API", 30, "break")}).empty());
  EXPECT_TRUE(title_mentions(projects, {}).empty());
}

}  // namespace
}  // namespace ai::store
