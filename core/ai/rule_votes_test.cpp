/*
 * Runs rule_vote over a table of rule lists and segment lists, then load_classification_rules over
 * rows inserted in a test database. The small builders fill just the fields the vote cases need.
 * The second test ends by passing a loaded app default back into rule_vote next to a stored rule,
 * so the loader's priority is checked by its effect on the vote too.
 */
#include "ai/rule_votes.h"

#include <gtest/gtest.h>

#include "projects/rules.h"
#include "testing/test_db.h"

namespace ai::store {
namespace {

// Leaves project_id unset, so such a rule can win a Category vote but has nothing to offer a
// Project vote until the caller sets one.
projects::Rule rule(std::string id, std::string kind, std::string pattern, std::string category,
                    std::int64_t priority = 0) {
  projects::Rule r;
  r.id = std::move(id);
  r.match_kind = std::move(kind);
  r.pattern = std::move(pattern);
  r.category_id = std::move(category);
  r.priority = priority;
  return r;
}

// Starts at 0 whatever the order, so segments in one list overlap. The expected shares therefore
// rest on summed lengths: 6 and 4 minutes give 6 / 10 = 0.6, not 6 of a 6-minute span.
activity::Segment seg(std::string app, std::int64_t minutes, std::optional<std::string> domain = std::nullopt,
                      std::optional<std::string> url = std::nullopt) {
  activity::Segment s;
  s.app = std::move(app);
  s.kind = "activity";
  s.started_at = 0;
  s.ended_at = minutes * 60'000;
  s.domain = std::move(domain);
  s.url = std::move(url);
  return s;
}

TEST(RuleVotes, TheMostSpecificRuleOfEachSegmentIsCredited) {
  struct Case {
    const char* name;
    std::vector<projects::Rule> rules;
    std::vector<activity::Segment> segments;
    std::optional<std::string> winner;
    // Stays 0 where no winner is expected; the loop moves on before comparing it.
    double share = 0;
  };
  const Case cases[] = {
      {"url prefix beats domain",
       {rule("url", "url_prefix", "https://example.com/a", "c1"), rule("dom", "domain", "example.com", "c2")},
       {seg("Browser", 10, "example.com", "https://example.com/a/b")},
       "url",
       1.0},
      {"higher priority wins",
       {rule("p5", "app", "Editor", "c1", 5), rule("p0", "app", "Editor", "c2", 0)},
       {seg("Editor", 10)},
       "p5",
       1.0},
      {"the later of equals wins",
       {rule("first", "app", "Editor", "c1"), rule("second", "app", "Editor", "c2")},
       {seg("Editor", 10)},
       "second",
       1.0},
      {"six of ten minutes is enough",
       {rule("r", "app", "Editor", "c1")},
       {seg("Editor", 6), seg("Other", 4)},
       "r",
       0.6},
      {"five of ten is not",
       {rule("r", "app", "Editor", "c1")},
       {seg("Editor", 5), seg("Other", 5)},
       std::nullopt},
      {"an open segment counts nothing",
       {rule("r", "app", "Editor", "c1")},
       {[] {
         // Without an end the segment has no length, so even a matching rule gets no share.
         auto s = seg("Editor", 10);
         s.ended_at.reset();
         return s;
       }()},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = rule_vote(c.rules, c.segments, VoteField::Category);
    ASSERT_EQ(v.has_value(), c.winner.has_value());
    if (!v) continue;
    EXPECT_EQ(v->rule.id, *c.winner);
    EXPECT_DOUBLE_EQ(v->share, c.share);
  }
  // The rule wins its segment but names no project, so the Project vote has no answer.
  EXPECT_FALSE(rule_vote({rule("r", "app", "Editor", "c1")}, {seg("Editor", 10)}, VoteField::Project));
}

TEST(RuleVotes, LoadsEnabledRulesOfActiveProjectsAndAppDefaults) {
  testing_support::TestDb db;
  auto& c = db.conn();
  // Of the three stored rules, r-old falls out with its archived project and r-off because it is
  // disabled. App a2 has no default and yields no rule, which leaves r-live and the default of a1.
  ASSERT_TRUE(c.exec(R"sql(
    INSERT INTO projects (id, name, color, status, created_at, updated_at) VALUES
      ('live', 'Live', '#000000', 'active', 1, 1), ('old', 'Old', '#000000', 'archived', 1, 1);
    INSERT INTO rules (id, match_kind, pattern, project_id, enabled, created_at, updated_at) VALUES
      ('r-live', 'app', 'Editor', 'live', 1, 1, 1), ('r-old', 'app', 'Editor', 'old', 1, 1, 1),
      ('r-off', 'app', 'Editor', 'live', 0, 1, 1);
    INSERT INTO apps (id, kind, identifier, display_name, default_project_id, first_seen, last_seen,
                      created_at, updated_at) VALUES
      ('a1', 'site', 'example.com', 'example.com', 'live', 1, 1, 1, 1),
      ('a2', 'app', 'Mail', 'Mail', NULL, 1, 1, 1, 1);)sql"));
  auto rules = load_classification_rules(c);
  ASSERT_TRUE(rules) << rules.error();
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_EQ((*rules)[0].id, "r-live");
  EXPECT_EQ((*rules)[1].id, "app:a1");
  // An app row of kind 'site' turns into a domain rule, and its id is the app's id behind "app:".
  EXPECT_EQ((*rules)[1].match_kind, "domain");
  EXPECT_EQ((*rules)[1].priority, -1);
  EXPECT_EQ((*rules)[1].origin, "app");

  // The app default loses to a stored rule of priority 0 on the same segment.
  projects::Rule stored = rule("stored", "domain", "example.com", "c9");
  // The vote below is on the Project field, so the stored rule needs a project of its own to win
  // with.
  stored.project_id = "other";
  std::vector<projects::Rule> both{(*rules)[1], stored};
  auto v = rule_vote(both, {seg("Browser", 10, "example.com")}, VoteField::Project);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->rule.id, "stored");
}

}  // namespace
}  // namespace ai::store
