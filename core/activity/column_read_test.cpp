/*
 * Checks the column readers against rows that SQLite itself produces. The fixture opens a database
 * in a temporary directory and steps to one literal row, which its tests read by column index, so
 * a new or moved column shifts those numbers. Error messages are compared whole, so a change of
 * wording in the readers fails here. A separate test binds long texts to a cast and checks only
 * whether they are accepted.
 */
#include "activity/column_read.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace {

namespace column = activity::column;

// One row whose columns hold every storage class: i = -5, n = 7, r = 2.5,
// t = 'ok', bad = text with a stray continuation byte, b = x'0102', z = NULL.
class ColumnRead : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so row() is not reached with an empty
  // st_.
  void SetUp() override {
    auto conn = db::Connection::open(dir_.file("columns.db"));
    ASSERT_TRUE(conn) << conn.error();
    conn_.emplace(std::move(*conn));
    // The cast keeps the bytes 61 ff as they are, 'a' and a byte that UTF-8 never uses, which
    // gives a column of text class with bad content.
    auto st = conn_->prepare(
        "SELECT -5 AS i, 7 AS n, 2.5 AS r, 'ok' AS t, CAST(x'61ff' AS TEXT) AS bad, x'0102' AS b, NULL AS z");
    ASSERT_TRUE(st) << st.error();
    st_.emplace(std::move(*st));
    ASSERT_TRUE(st_->step().value_or(false));
  }

  const db::Statement& row() const { return *st_; }

  // Members are destroyed in reverse order: the statement goes first, then its connection, then
  // the directory that holds the database. Keep them in this order.
  testing_support::TempDir dir_;
  std::optional<db::Connection> conn_;
  std::optional<db::Statement> st_;
};

TEST_F(ColumnRead, StorageClassesAndRanges) {
  EXPECT_EQ(column::integer(row(), 0).value(), -5);
  EXPECT_EQ(column::unsigned_integer(row(), 1).value(), 7);
  EXPECT_EQ(column::unsigned_integer(row(), 0).error(), "Integer -5 out of range at index 0 (i)");
  EXPECT_EQ(column::optional_unsigned_integer(row(), 0).error(), "Integer -5 out of range at index 0 (i)");
  EXPECT_EQ(column::optional_unsigned_integer(row(), 6).value(), std::nullopt);
  EXPECT_EQ(column::unsigned_integer(row(), 3).error(), "Invalid column type Text at index: 3, name: t");

  EXPECT_EQ(column::optional_real(row(), 1).value(), 7.0);  // an integer widens
  EXPECT_EQ(column::optional_real(row(), 2).value(), 2.5);
  EXPECT_EQ(column::optional_real(row(), 3).error(), "Invalid column type Text at index: 3, name: t");
  EXPECT_EQ(column::real(row(), 6).error(), "Invalid column type Null at index: 6, name: z");
  EXPECT_EQ(column::integer(row(), 2).error(), "Invalid column type Real at index: 2, name: r");

  EXPECT_EQ(column::optional_blob(row(), 5).value(), (db::Blob{1, 2}));
  EXPECT_EQ(column::optional_blob(row(), 6).value(), std::nullopt);
  EXPECT_EQ(column::optional_blob(row(), 3).error(), "Invalid column type Text at index: 3, name: t");
}

TEST_F(ColumnRead, TextWithAndWithoutTheEncodingCheck) {
  EXPECT_EQ(column::text(row(), 3).value(), "ok");
  EXPECT_EQ(column::raw_text(row(), 3).value(), "ok");
  EXPECT_EQ(column::text(row(), 4).error(), "Invalid UTF-8 text at index: 4, name: bad");
  EXPECT_EQ(column::raw_text(row(), 4).value(), "a\xff");
  EXPECT_EQ(column::optional_raw_text(row(), 4).value(), "a\xff");
  EXPECT_EQ(column::optional_raw_text(row(), 6).value(), std::nullopt);
  EXPECT_EQ(column::lenient_text(row(), 4), std::nullopt);
  EXPECT_EQ(column::raw_text(row(), 5).error(), "Invalid column type Blob at index: 5, name: b");
  EXPECT_EQ(column::optional_raw_text(row(), 0).error(), "Invalid column type Integer at index: 0, name: i");
  // The same read in place.
  EXPECT_EQ(column::raw_text_view(row(), 4).value(), "a\xff");
  EXPECT_EQ(column::optional_raw_text_view(row(), 4).value(), "a\xff");
  EXPECT_EQ(column::optional_raw_text_view(row(), 6).value(), std::nullopt);
  EXPECT_EQ(column::raw_text_view(row(), 6).error(), "Invalid column type Null at index: 6, name: z");
  EXPECT_EQ(column::optional_raw_text_view(row(), 2).error(),
            "Invalid column type Real at index: 2, name: r");
}

// Long ASCII runs are checked eight bytes at a time: a bad or cut sequence
// must be found wherever it lies against those eight-byte steps.
TEST(ColumnReadUtf8, BadSequencesAtEveryPlaceInALongText) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // 17 is two steps of eight and one byte over; with shifts 0 to 7 the bytes under test begin at
  // offsets 17 to 24, which covers each position within a step.
  const std::string run(17, 'a');
  // In the refused cases, 80 has no lead byte, e2 needs two more bytes and gets one, c0 af spells
  // '/' in two bytes, and ed a0 80 encodes U+D800.
  const Case cases[] = {
      {"ascii", run, true},
      {"two-byte", run + "\xc3\xa9" + run, true},
      {"four-byte at the end", run + "\xf0\x9f\x98\x80", true},
      {"stray continuation", run + "\x80" + run, false},
      {"cut at the end", run + "\xe2\x82", false},
      {"overlong", run + "\xc0\xaf", false},
      {"surrogate", run + "\xed\xa0\x80", false},
  };
  testing_support::TempDir dir;
  auto conn = db::Connection::open(dir.file("utf8.db")).value();
  for (const auto& c : cases) {
    for (std::size_t shift = 0; shift < 8; ++shift) {
      // Declared before st, so the bound bytes outlive the statement that reads them.
      const std::string text = std::string(shift, 'b') + c.text;
      auto st = conn.prepare("SELECT CAST(?1 AS TEXT) AS t").value();
      ASSERT_TRUE(st.bind(1, std::string_view(text)));
      ASSERT_TRUE(st.step().value_or(false));
      EXPECT_EQ(column::text(st, 0).has_value(), c.valid) << c.name << " shifted by " << shift;
    }
  }
}

}  // namespace
