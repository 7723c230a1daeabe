#include "activity/segment.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_db.h"

namespace activity {
namespace {

db::Result<Segment> read_only_row(db::Connection& conn) {
  auto st = conn.query(std::string("SELECT ") + kSegmentColumns + " FROM segments");
  if (!st) return std::unexpected(st.error());
  auto row = st->step();
  if (!row) return std::unexpected(row.error());
  EXPECT_TRUE(*row) << "no segment row";
  return read_segment_row(*st);
}

TEST(SegmentRow, ReadsEveryColumnInOrder) {
  testing_support::TestDb db;
  ASSERT_TRUE(db.conn().exec(R"sql(
    INSERT INTO segments (app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url,
                          domain, entry_id)
    VALUES ('Browser', 'Docs', 'activity', 'L', 1000, 2000, 7, 'a1', 'org.example', 'https://x.example/',
            'x.example', 'e1')
  )sql"));
  auto s = read_only_row(db.conn());
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, (Segment{.id = 1,
                         .app = "Browser",
                         .title = "Docs",
                         .kind = "activity",
                         .label = "L",
                         .started_at = 1000,
                         .ended_at = 2000,
                         .reviewed = true,
                         .app_id = "a1",
                         .bundle_id = "org.example",
                         .url = "https://x.example/",
                         .domain = "x.example",
                         .entry_id = "e1"}));
}

// The five trailing reference columns are best-effort: a value that is not
// text (a blob, bytes that are not UTF-8) reads as absent rather than making
// the whole summary, detail or build fail on one damaged row. The leading
// columns stay strict.
TEST(SegmentRow, TrailingTextColumnsReadNonTextAsAbsent) {
  struct Case {
    const char* column;
    const char* value;  // SQL expression stored in that column
    bool readable;
  };
  const Case cases[] = {
      {"app_id", "X'00ff'", true},
      {"bundle_id", "X'6162'", true},
      {"url", "CAST(X'ff' AS TEXT)", true},
      {"domain", "X''", true},
      {"entry_id", "X'01'", true},
      {"label", "X'01'", false},
      {"app", "X'01'", false},
      {"title", "CAST(X'c0' AS TEXT)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    testing_support::TestDb db;
    ASSERT_TRUE(db.conn().exec(R"sql(
      INSERT INTO segments (app, title, kind, label, started_at, ended_at, app_id, bundle_id, url, domain,
                            entry_id)
      VALUES ('A', 'T', 'activity', NULL, 1000, NULL, 'a', 'b', 'u', 'd', 'e')
    )sql"));
    ASSERT_TRUE(db.conn().exec(std::string("UPDATE segments SET ") + c.column + " = " + c.value));
    auto s = read_only_row(db.conn());
    ASSERT_EQ(s.has_value(), c.readable) << (s ? "read" : s.error());
    if (!c.readable) continue;
    const std::string column = c.column;
    EXPECT_EQ(s->app_id, column == "app_id" ? std::nullopt : std::optional<std::string>("a"));
    EXPECT_EQ(s->bundle_id, column == "bundle_id" ? std::nullopt : std::optional<std::string>("b"));
    EXPECT_EQ(s->url, column == "url" ? std::nullopt : std::optional<std::string>("u"));
    EXPECT_EQ(s->domain, column == "domain" ? std::nullopt : std::optional<std::string>("d"));
    EXPECT_EQ(s->entry_id, column == "entry_id" ? std::nullopt : std::optional<std::string>("e"));
    EXPECT_FALSE(s->ended_at);
    EXPECT_FALSE(s->label);
  }
}

}  // namespace
}  // namespace activity
