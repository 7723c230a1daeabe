/*
 * Covers discovery at two levels. The free functions get hand-built segments and strings with no
 * database, while the DiscoveryTest fixture stores segments in a test database and looks at what
 * discover_candidates returns. The fixture lays segments end to end on its own clock, so those
 * tests describe activity as counts and minutes, and the expected totals follow from multiplying
 * the two.
 */
#include "projects/discovery.h"

#include <gtest/gtest.h>

#include "activity/kv_settings.h"
#include "projects/catalog_test_support.h"
#include "projects/project_store.h"
#include "projects/rules.h"
#include "testing/test_db.h"

namespace projects {
namespace {

using catalog_testing::insert_segment;
using catalog_testing::SegmentRow;

// Segment times are in milliseconds, so the 30 minute limit is 30 * 60'000 = 1'800'000.
constexpr std::int64_t kMinute = 60'000;

activity::Segment seg(std::string app, std::string title, std::optional<std::string> url = std::nullopt) {
  activity::Segment s;
  s.app = std::move(app);
  s.title = std::move(title);
  s.kind = "activity";
  s.url = std::move(url);
  return s;
}

// An empty `mentions` says that the segment must yield nothing at all.
struct MentionCase {
  const char* name;
  activity::Segment segment;
  std::vector<std::pair<std::string, std::string>> mentions;  // (name, label)
};

TEST(FindMentions, ReadsAddressesTitlePathsAndEditorTitles) {
  const MentionCase cases[] = {
      {"repository address, .git dropped",
       seg("Firefox", "", "https://www.github.com/Acme/Web.git.git/pulls"),
       {{"Web", "github.com/Acme/Web"}}},
      {"query after the repository",
       seg("Firefox", "", "http://gitlab.com/acme/api?tab=1"),
       {{"api", "gitlab.com/acme/api"}}},
      {"reserved first segment", seg("Firefox", "", "https://github.com/settings/profile"), {}},
      {"reserved first segment in capitals", seg("Firefox", "", "https://github.com/Settings/profile"), {}},
      {"no delimiter after the owner", seg("Firefox", "", "https://github.com/acme"), {}},
      {"empty repository", seg("Firefox", "", "https://github.com/acme/"), {}},
      {"host must be exact", seg("Firefox", "", "https://gist.github.com/acme/x"), {}},
      {"other code hosts",
       seg("Firefox", "", "https://codeberg.org/ann/tool/src"),
       {{"tool", "codeberg.org/ann/tool"}}},
      {"title path, trailing punctuation dropped",
       seg("Terminal", "vim ~/Code/acme-._ (main)"),
       {{"acme", "~/Code/acme"}}},
      {"every title path, left to right",
       seg("Terminal", "diff /home/ann/src/alpha /Users/bob/projects/beta.rs ~/Notes/x"),
       {{"alpha", "~/src/alpha"}, {"beta.rs", "~/projects/beta.rs"}}},
      {"a blank ends the user name", seg("Terminal", "/home/a nn/src/alpha"), {}},
      {"code folder names are case-sensitive", seg("Terminal", "~/CODE/alpha"), {}},
      {"editor title parts", seg("Code", "notes.txt - acme - Visual Studio Code"), {{"acme", "acme"}}},
      {"dashes in editor titles", seg("Zed", "acme — main.rs – beta"), {{"acme", "acme"}, {"beta", "beta"}}},
      {"editor words and the app's own name skipped",
       seg("Cursor", "Welcome - cursor - Untitled - x1"),
       {{"x1", "x1"}}},
      {"linux editor class names", seg("jetbrains-idea", "acme – Main.java"), {{"acme", "acme"}}},
      {"linux code", seg("code", "main.rs - acme - Visual Studio Code"), {{"acme", "acme"}}},
      {"not an editor", seg("Terminal", "notes - acme"), {}},
      {"an IDE outside the editor list", seg("jetbrains-rider", "acme – Main.cs"), {}},
      {"all three sources in order",
       seg("Code", "~/Code/acme - acme", "https://github.com/acme/acme"),
       {{"acme", "github.com/acme/acme"}, {"acme", "~/Code/acme"}, {"acme", "acme"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    // Mention declares no comparison, so each one is copied into a pair; the vectors then compare
    // by content, length and order.
    for (const Mention& m : find_mentions(c.segment)) got.emplace_back(m.name, m.label);
    // The case name is printed because a failure inside the loop would not otherwise say which row
    // it came from.
    EXPECT_EQ(got, c.mentions) << c.name;
  }
}

TEST(NormalizeNameKey, KeepsLettersAndDigitsOfAnyScript) {
  EXPECT_EQ(normalize_name_key("My-Project 2"), "myproject2");
  EXPECT_EQ(normalize_name_key("my_project2"), "myproject2");
  // Capitals outside ASCII are lowered too (Ω to ω), and the superscript two counts as a digit and
  // stays.
  EXPECT_EQ(normalize_name_key("Ünïcode-Ω ²"), "ünïcodeω²");
  // Text without a letter or digit gives an empty key, not an error.
  EXPECT_EQ(normalize_name_key("~/"), "");
}

class DiscoveryTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }

  // `count` closed segments of `minutes` each, back to back from `start`.
  void work(const std::string& app, const std::string& title, int count, std::int64_t minutes,
            std::optional<std::string> url = std::nullopt) {
    for (int i = 0; i < count; ++i) {
      insert_segment(conn(), SegmentRow{.app = app,
                                        .title = title,
                                        .started_at = clock_,
                                        .ended_at = clock_ + minutes * kMinute,
                                        .url = url});
      // The clock carries over between calls, so segments never overlap. After a call it stands at
      // the end of the last segment, which tests use as a start for further rows or as `since`.
      clock_ += minutes * kMinute;
    }
  }

  std::vector<ProjectCandidate> discover(std::int64_t since = 0) {
    auto r = discover_candidates(conn(), since);
    // The failed expectation already marks the test, so the empty list returned on an error can't
    // pass for "no candidates".
    EXPECT_TRUE(r.has_value()) << r.error();
    return r.value_or(std::vector<ProjectCandidate>{});
  }

  std::int64_t clock_ = 1'000'000;
  testing_support::TestDb db_;
};

TEST_F(DiscoveryTest, ThirtyMinutesInAnEditorMakeACandidate) {
  // Three times ten minutes lands exactly on the limit, which shows that the limit itself is
  // enough.
  work("Code", "notes.txt - acme - Visual Studio Code", 3, 10);
  const auto found = discover();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].key, "acme");
  EXPECT_EQ(found[0].name, "acme");
  EXPECT_EQ(found[0].ms, 1'800'000u);
  EXPECT_EQ(found[0].evidence, std::vector<std::string>{"acme"});

  // The dismissal takes the key, not the written name. The segments stay in place, so only the
  // dismissal can empty the next result.
  ASSERT_TRUE(activity::dismiss_suggestion_key(conn(), "acme").has_value());
  EXPECT_TRUE(discover().empty());
}

TEST_F(DiscoveryTest, BelowThirtyMinutesOpenAndBreakSegmentsGiveNothing) {
  // 29 closed minutes are one short. Each row added after this would change the outcome if it
  // counted, above all the 60 minute break.
  work("Code", "acme - x", 1, 29);
  insert_segment(conn(), SegmentRow{.app = "Code", .title = "acme - x", .started_at = clock_});  // open
  insert_segment(conn(), SegmentRow{.app = "Code",
                                    .title = "acme - x",
                                    .started_at = clock_,
                                    .ended_at = clock_ + 60 * kMinute,
                                    .kind = "break"});
  insert_segment(conn(), SegmentRow{.app = "Code",
                                    .title = "acme - x",
                                    .started_at = clock_,
                                    .ended_at = clock_ - kMinute});  // reversed
  EXPECT_TRUE(discover().empty());
  // One more minute makes exactly 30. Had the reversed row been subtracted, the total would be 29
  // and no candidate would appear.
  work("Code", "acme - x", 1, 1);
  EXPECT_EQ(discover().size(), 1u);
  // The clock now stands at the end of the last segment, so every row started before `since`.
  EXPECT_TRUE(discover(clock_).empty());
}

TEST_F(DiscoveryTest, KnownProjectsRulesAndDismissedFormsAreLeftOut) {
  // All four names reach 30 minutes, so each would be a candidate if nothing held it back. Each is
  // then excluded by a different route: project name, hint rule, disabled rule, dismissal.
  work("Code", "acme - x", 3, 10);
  work("Code", "my-tool - x", 3, 10);
  work("Code", "Beta - x", 3, 10);
  work("Firefox", "", 3, 10, "https://github.com/ann/gamma");

  NewProject p;
  p.name = "ACME";
  p.color = "#fff";
  ASSERT_TRUE(create_project(conn(), p, 1).has_value());
  p.name = "Other";
  // The piece My_Tool and the title's "my-tool" both normalize to "mytool", which is how they
  // match.
  p.ai_hints = "~/Code/My_Tool/";  // a hint rule's last path piece
  const Project other = create_project(conn(), p, 1).value();
  // A disabled rule with a project still names a known project.
  ASSERT_TRUE(
      insert_rule(conn(), "url_prefix", "github.com/ann/gamma", std::nullopt, other.id, false, "dismissed", 1)
          .has_value());
  // The key is lower case while the title says "Beta": dismissals match on the key.
  ASSERT_TRUE(activity::dismiss_suggestion_key(conn(), "beta").has_value());
  EXPECT_TRUE(discover().empty());
}

TEST_F(DiscoveryTest, TalliesOncePerSegmentAndRanksByTimeThenKey) {
  // The same name twice in one title counts once towards the total.
  work("Code", "~/Code/alpha - alpha", 3, 10);
  // Inserted in descending key order, so the ascending order expected below can't come from
  // insertion order.
  for (const char* name : {"g7", "f6", "e5", "d4", "c3", "b2"})
    work("Code", std::string(name) + " - x", 4, 10);
  work("Code", "a1 - x", 5, 10);
  // Eight names qualify: a1 with 50 minutes, six with 40 and alpha with 30. The cap of five drops
  // f6, g7 and alpha. If alpha counted twice per segment it would have 60 minutes and lead the
  // list.
  const auto found = discover();
  std::vector<std::pair<std::string, std::uint64_t>> got;
  for (const auto& c : found) got.emplace_back(c.key, c.ms);
  EXPECT_EQ(
      got,
      (std::vector<std::pair<std::string, std::uint64_t>>{
          {"a1", 3'000'000}, {"b2", 2'400'000}, {"c3", 2'400'000}, {"d4", 2'400'000}, {"e5", 2'400'000}}));
}

TEST_F(DiscoveryTest, NameIsTheMostUsedFormAndEvidenceIsRanked) {
  work("Code", "Acme - x", 2, 10);
  work("Code", "ACME - x", 2, 10);
  work("Terminal", "cd ~/src/acme", 1, 5);
  work("Terminal", "cd ~/dev/acme", 1, 5);
  work("Firefox", "", 1, 1, "https://github.com/ann/acme");
  const auto found = discover();
  ASSERT_EQ(found.size(), 1u);
  // Acme and ACME tie at 20 minutes: the greater in byte order wins. Labels
  // with equal time come in byte order.
  EXPECT_EQ(found[0].name, "Acme");
  // All forms share the key "acme", so their times add up: 20 + 20 + 5 + 5 + 1 = 51 minutes.
  EXPECT_EQ(found[0].ms, 51u * kMinute);
  // The two title forms have 20 minutes each and the two paths 5 each. With room for three labels,
  // "~/dev/acme" beats "~/src/acme" on byte order, and the address with its single minute is left
  // out.
  EXPECT_EQ(found[0].evidence, (std::vector<std::string>{"ACME", "Acme", "~/dev/acme"}));
}

}  // namespace
}  // namespace projects
