#include "activity/column_read.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace {

namespace column = activity::column;

// One row whose columns hold every storage class: i = -5, n = 7, r = 2.5,
// t = 'ok', bad = text with a stray continuation byte, b = x'0102', z = NULL.
class ColumnRead : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::Connection::open(dir_.file("columns.db"));
    ASSERT_TRUE(conn) << conn.error();
    conn_.emplace(std::move(*conn));
    auto st = conn_->prepare(
        "SELECT -5 AS i, 7 AS n, 2.5 AS r, 'ok' AS t, CAST(x'61ff' AS TEXT) AS bad, x'0102' AS b, NULL AS z");
    ASSERT_TRUE(st) << st.error();
    st_.emplace(std::move(*st));
    ASSERT_TRUE(st_->step().value_or(false));
  }

  const db::Statement& row() const { return *st_; }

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
}

}  // namespace
