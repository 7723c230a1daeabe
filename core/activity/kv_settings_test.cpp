/*
 * Checks the settings store, with every database built by TestDb inside the test that uses it: a
 * repeated write replaces the value, and failure shows up as an error on writes but as absence on
 * reads. The tests of dismissed suggestions also compare the raw stored text, so a change of the
 * JSON layout fails here even if it still reads back correctly.
 */
#include "activity/kv_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_db.h"

namespace {

using activity::dismiss_suggestion_key;
using activity::load_dismissed_suggestions;
using activity::read_setting;
using activity::write_setting;

std::optional<std::string> stored_dismissed(db::Connection& c) {
  return read_setting(c, activity::kDismissedSuggestionsKey);
}

TEST(KvSettings, ReadAndUpsert) {
  testing_support::TestDb db;
  auto& c = db.conn();
  EXPECT_EQ(read_setting(c, "capture_enabled"), std::nullopt);

  ASSERT_TRUE(write_setting(c, "idle_threshold_ms", "120000"));
  ASSERT_TRUE(write_setting(c, "idle_threshold_ms", "60000"));
  EXPECT_EQ(read_setting(c, "idle_threshold_ms"), "60000");
  // One row shows that the second write replaced the first, and that reading a missing key created
  // nothing.
  EXPECT_EQ(c.query_value<std::int64_t>("SELECT count(*) FROM settings").value(), 1);

  ASSERT_TRUE(write_setting(c, "empty", ""));
  EXPECT_EQ(read_setting(c, "empty"), "");
  // A value that is not text reads as missing.
  ASSERT_TRUE(c.exec("INSERT INTO settings (key, value) VALUES ('blob', x'00ff')"));
  EXPECT_EQ(read_setting(c, "blob"), std::nullopt);
}

TEST(KvSettings, FailedWriteAnswersTheDatabaseTextAndKeepsTheValue) {
  testing_support::TestDb db;
  ASSERT_TRUE(write_setting(db.conn(), "k", "old"));
  // A second, read-only connection to the same file makes SQLite refuse the write, while the first
  // connection can still show that the old value survived.
  auto ro = db::Connection::open(db.path(), db::Connection::Mode::ReadOnly).value();
  auto r = write_setting(ro, "k", "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "attempt to write a readonly database");
  EXPECT_EQ(read_setting(db.conn(), "k"), "old");
  // Reads fall back to absent rather than failing.
  ASSERT_TRUE(db.conn().exec("DROP TABLE settings"));
  EXPECT_EQ(read_setting(db.conn(), "k"), std::nullopt);
  EXPECT_TRUE(load_dismissed_suggestions(db.conn()).empty());
}

TEST(KvSettings, DismissedKeysAreStoredSortedAndCompact) {
  testing_support::TestDb db;
  auto& c = db.conn();
  EXPECT_TRUE(load_dismissed_suggestions(c).empty());
  ASSERT_TRUE(dismiss_suggestion_key(c, "b"));
  ASSERT_TRUE(dismiss_suggestion_key(c, "a"));
  EXPECT_EQ(stored_dismissed(c), R"(["a","b"])");
  ASSERT_TRUE(dismiss_suggestion_key(c, "a"));
  EXPECT_EQ(stored_dismissed(c), R"(["a","b"])");

  // Byte order, untrimmed, escaped on the way out and read back unchanged.
  for (std::string key : {" b", "Z", "say \"hi\"", "\xc3\xa9t\xc3\xa9", "tab\there"})
    ASSERT_TRUE(dismiss_suggestion_key(c, key));
  // The order follows the first bytes: space 0x20, Z 0x5a, a 0x61, then b, s, t and 0xc3. The tab
  // is written as an escape, the accented letters as raw UTF-8.
  EXPECT_EQ(stored_dismissed(c),
            "[\" b\",\"Z\",\"a\",\"b\",\"say \\\"hi\\\"\",\"tab\\there\",\"\xc3\xa9t\xc3\xa9\"]");
  EXPECT_EQ(load_dismissed_suggestions(c),
            (std::set<std::string>{" b", "Z", "a", "b", "say \"hi\"", "tab\there", "\xc3\xa9t\xc3\xa9"}));
}

TEST(KvSettings, UnreadableDismissedValueCountsAsEmpty) {
  const std::vector<std::string> stored = {
      "[1,2]",
      "plain text",
      R"(["a"] x)",
      R"(["a",["b"]])",
      R"({"a":1})",
      "",
      "[\"\xff\"]",           // invalid UTF-8
      "\xEF\xBB\xBF[\"a\"]",  // a byte-order mark is not a blank
  };
  for (const auto& value : stored) {
    SCOPED_TRACE(value);
    testing_support::TestDb db;
    auto& c = db.conn();
    ASSERT_TRUE(write_setting(c, activity::kDismissedSuggestionsKey, value));
    EXPECT_TRUE(load_dismissed_suggestions(c).empty());
    // Dismissing on top of an unreadable value replaces it, so nothing of the old text is left.
    ASSERT_TRUE(dismiss_suggestion_key(c, "x"));
    EXPECT_EQ(stored_dismissed(c), R"(["x"])");
  }
  testing_support::TestDb db;
  // Blanks, wrong order and duplicates are no reason to reject a list; the set sorts and merges
  // them.
  ASSERT_TRUE(write_setting(db.conn(), activity::kDismissedSuggestionsKey, " [\"b\", \"a\", \"b\"]\n"));
  EXPECT_EQ(load_dismissed_suggestions(db.conn()), (std::set<std::string>{"a", "b"}));
}

}  // namespace
