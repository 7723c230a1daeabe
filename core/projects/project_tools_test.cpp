/*
 * Checks the hint preview against a test database and the JSON writers against exact strings. The
 * preview tests insert segments, run preview_project_hints through the fixture's helper and
 * compare time per line with the overall total. The reply tests need no database: they build the
 * structs by hand and compare the whole dump, so a renamed, missing or reordered key fails them.
 */
#include "projects/project_tools.h"

#include <gtest/gtest.h>

#include <limits>

#include "projects/catalog_test_support.h"
#include "testing/test_db.h"

namespace projects {
namespace {

using catalog_testing::insert_segment;
using catalog_testing::must;
using catalog_testing::SegmentRow;

// Ten minutes in milliseconds: 10 * 60 * 1000.
constexpr std::int64_t kTen = 600'000;

class PreviewTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }
  // A failed preview is reported but does not end the test; the caller goes on with an empty
  // HintPreview. Tests that expect a failure therefore call preview_project_hints directly.
  HintPreview preview(std::string_view hints, std::int64_t since = 0) {
    auto r = preview_project_hints(conn(), hints, since);
    EXPECT_TRUE(r.has_value()) << r.error();
    return r.value_or(HintPreview{});
  }
  testing_support::TestDb db_;
};

TEST_F(PreviewTest, LinesWithoutRulesReadNothing) {
  // With the table renamed, a query on segments fails, so the preview below can succeed only if it
  // never runs one.
  must(conn().exec("ALTER TABLE segments RENAME TO segments_away"));
  // The text splits into "ab", a blank piece and "AB". The blank is dropped, "AB" repeats "ab",
  // and two characters are too few for a rule, which leaves one line without a kind.
  const HintPreview p = preview("ab, ;AB");
  ASSERT_EQ(p.hints.size(), 1u);
  EXPECT_EQ(p.hints[0].hint, "ab");
  EXPECT_EQ(p.hints[0].match_kind, std::nullopt);
  EXPECT_EQ(p.hints[0].matched_ms, 0u);
  EXPECT_EQ(p.total_ms, 0u);
  EXPECT_EQ(commands::serialize_hint_preview(p).dump(),
            R"({"hints":[{"hint":"ab","matchKind":null,"pattern":null,"matchedMs":0}],"totalMs":0})");
  // The counter-check: "acme.io" makes a domain rule, so the segments are read and the missing
  // table surfaces as an error.
  EXPECT_FALSE(preview_project_hints(conn(), "acme.io", 0).has_value());
}

TEST_F(PreviewTest, CountsEachLineAndEachSegmentOnce) {
  insert_segment(conn(), SegmentRow{.app = "Firefox",
                                    .title = "Acme board",
                                    .started_at = 1000,
                                    .ended_at = 1000 + kTen,
                                    .domain = "acme.io"});
  insert_segment(conn(), SegmentRow{.app = "Firefox", .title = "Acme open", .started_at = 2'000'000});
  insert_segment(conn(), SegmentRow{.app = "Break",
                                    .title = "Acme",
                                    .started_at = 3'000'000,
                                    .ended_at = 3'000'000 + kTen,
                                    .kind = "break"});
  insert_segment(
      conn(),
      SegmentRow{
          .app = "Mail", .title = "acme invoice", .started_at = 4'000'000, .ended_at = 4'000'000 + 2 * kTen});
  insert_segment(
      conn(),
      SegmentRow{.app = "Mail", .title = "other", .started_at = 5'000'000, .ended_at = 5'000'000 + kTen});

  // Four pieces become three lines, since "ACME" repeats "Acme". The title line matches the first
  // segment (600000 ms) and the mail segment (1200000 ms), together 3 * kTen.
  const HintPreview p = preview("acme.io\nAcme, ACME, zz");
  ASSERT_EQ(p.hints.size(), 3u);
  EXPECT_EQ(p.hints[0].match_kind, "domain");
  EXPECT_EQ(p.hints[0].matched_ms, static_cast<std::uint64_t>(kTen));
  EXPECT_EQ(p.hints[1].match_kind, "title_contains");
  EXPECT_EQ(p.hints[1].matched_ms,
            static_cast<std::uint64_t>(3 * kTen));  // the open and break segments add nothing
  EXPECT_EQ(p.hints[2].hint, "zz");
  EXPECT_EQ(p.hints[2].matched_ms, 0u);
  // The first segment matched both lines but counts once.
  EXPECT_EQ(p.total_ms, static_cast<std::uint64_t>(3 * kTen));
  // The only segment with this domain starts at 1000, one millisecond before `since`. It is left
  // out whole, although it runs on until 601000.
  EXPECT_EQ(preview("acme.io", 1001).total_ms, 0u);
}

TEST(ToolReplies, KeysInTheirOrder) {
  ProjectStats s;
  s.project_id = "p1";
  s.entries = 2;
  s.total_ms = 10;
  EXPECT_EQ(commands::serialize_project_stats({s}).dump(),
            R"([{"projectId":"p1","entries":2,"totalMs":10,"rangeMs":0,"monthMs":0,"billableMs":0,)"
            R"("billableMonthMs":0,"unbilledMs":0,"unbilledEntries":0,"lastActivity":null}])");
  EXPECT_EQ(commands::serialize_project_stats({}).dump(), "[]");
  // The fields are filled by position and are all strings, so reordering them in ProjectRule would
  // still compile and shift the values; this comparison would show it.
  EXPECT_EQ(commands::serialize_project_rules({ProjectRule{"app:1", "domain", "acme.io", "app"}}).dump(),
            R"([{"id":"app:1","matchKind":"domain","pattern":"acme.io","origin":"app"}])");
  EXPECT_EQ(
      commands::serialize_candidates({ProjectCandidate{"acme", "Acme", {"acme", "~/Code/acme"}, 1800000}})
          .dump(),
      R"([{"key":"acme","name":"Acme","ms":1800000,"evidence":["acme","~/Code/acme"]}])");
  EXPECT_EQ(commands::serialize_csv_import(CsvImportReport{1, 0, {"Row 3: no project name"}}).dump(),
            R"({"created":1,"clientsCreated":0,"skipped":["Row 3: no project name"]})");
}

TEST(ToolReplies, UnsignedInstantsClampToTheSignedRange) {
  EXPECT_EQ(instant_from_unsigned(5), 5);
  EXPECT_EQ(instant_from_unsigned(std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace projects
