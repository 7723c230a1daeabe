#include "activity/snapshots.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using activity::RowSnapshot;
using testing_support::count_rows;

// Every row of every table the cascade touches, as stored, for a byte-for-byte
// comparison before and after.
std::vector<RowSnapshot> dump(db::Connection& c) {
  std::vector<RowSnapshot> out;
  for (const char* table :
       {"time_entries", "suggestions", "classify_jobs", "entry_embeddings", "entry_events"}) {
    auto st = c.prepare(fmt::format("SELECT * FROM {} ORDER BY rowid", table));
    RowSnapshot s{table, {}, {}};
    while (st->step().value()) {
      std::vector<db::Value> row;
      for (int i = 0; i < st->column_count(); ++i) row.push_back(st->get_value(i));
      s.rows.push_back(std::move(row));
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Writes the rows back with the columns the snapshots name, in cascade order.
void restore(db::Connection& c, const std::vector<RowSnapshot>& snaps) {
  for (const auto& s : snaps) {
    std::string names, marks;
    for (size_t i = 0; i < s.columns.size(); ++i) {
      names += (i ? ", " : "") + s.columns[i];
      marks += fmt::format("{}?{}", i ? ", " : "", i + 1);
    }
    for (const auto& row : s.rows) {
      auto st = c.prepare(fmt::format("INSERT INTO {} ({}) VALUES ({})", s.table, names, marks));
      ASSERT_TRUE(st) << st.error();
      ASSERT_TRUE(activity::bind_params(*st, row));
      auto r = st->run();
      ASSERT_TRUE(r) << r.error();
    }
  }
}

class CascadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = db_.conn();
    testing_support::add_entry(c, {.id = "e1", .started_at = 10, .ended_at = 20, .description = "work"});
    testing_support::add_entry(c, {.id = "e2", .started_at = 30, .ended_at = 40});
    testing_support::add_suggestion(c, "s1", "e1", "category", 0.5, 1);
    testing_support::add_suggestion(c, "s2", "e1", "project", 0.25, 2, "rejected", "p1");
    testing_support::add_suggestion(c, "s3", "e2", "project", 0.25, 2);
    testing_support::add_job(c, "j1", "e1", "classify", "done", 3);
    testing_support::add_embedding(c, "e1", db::Blob{0x00, 0xff, 0x80, 0x3f});
    testing_support::add_event(c, "v1", "e1", "created", std::nullopt, 4);
    testing_support::add_event(c, "v2", "e1", "edited", "{\"a\":1}", 5);
    testing_support::add_event(c, "v3", "e1", "approved", "{}", 6);
    seg_ = testing_support::add_segment(c, {.started_at = 10, .ended_at = 20, .entry_id = "e1"});
  }
  testing_support::TestDb db_;
  std::int64_t seg_ = 0;
};

TEST_F(CascadeTest, SnapshotsEveryRowThenRestoresExactly) {
  auto& c = db_.conn();
  auto before = dump(c);
  auto snaps = activity::delete_entry_cascade(c, "e1");
  ASSERT_TRUE(snaps) << snaps.error();

  ASSERT_EQ(snaps->size(), 5u);
  const std::pair<const char*, size_t> expected[] = {{"time_entries", 1},
                                                     {"suggestions", 2},
                                                     {"classify_jobs", 1},
                                                     {"entry_embeddings", 1},
                                                     {"entry_events", 3}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ((*snaps)[i].table, expected[i].first);
    EXPECT_EQ((*snaps)[i].rows.size(), expected[i].second) << expected[i].first;
  }
  EXPECT_EQ((*snaps)[0].columns.front(), "id");

  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM time_entries"), 1);
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM suggestions WHERE entry_id = 'e1'"), 0);
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM classify_jobs"), 0);
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM entry_embeddings"), 0);
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM entry_events"), 0);
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM segments WHERE entry_id IS NULL"), 1);

  restore(c, *snaps);
  auto after = dump(c);
  // Restored rows come back after the surviving ones; compare as sets of rows.
  for (size_t t = 0; t < before.size(); ++t) {
    auto a = before[t].rows, b = after[t].rows;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << before[t].table;
  }
}

TEST_F(CascadeTest, FailingDeleteKeepsEveryRowInsideTheCallersTransaction) {
  auto& c = db_.conn();
  ASSERT_TRUE(
      c.exec("CREATE TRIGGER refuse BEFORE DELETE ON time_entries BEGIN SELECT RAISE(ABORT, 'no'); END"));
  auto before = dump(c);
  {
    auto tx = db::Transaction::begin(c);
    ASSERT_TRUE(tx);
    auto r = activity::delete_entry_cascade(c, "e1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no");
  }
  EXPECT_EQ(dump(c), before);
}

TEST_F(CascadeTest, UnreadableRowStopsTheDeleteBeforeAnythingGoes) {
  auto& c = db_.conn();
  // The last table of the cascade holds a row that cannot be copied: nothing
  // may be deleted, even outside a transaction.
  ASSERT_TRUE(c.exec("UPDATE entry_events SET payload = CAST(x'c3' AS TEXT) WHERE id = 'v3'"));
  auto before = dump(c);
  EXPECT_FALSE(activity::delete_entry_cascade(c, "e1"));
  EXPECT_EQ(dump(c), before);
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM segments WHERE entry_id = 'e1'"), 1);
}

TEST_F(CascadeTest, UnknownIdChangesNothing) {
  auto& c = db_.conn();
  auto before = dump(c);
  auto snaps = activity::delete_entry_cascade(c, "nope");
  ASSERT_TRUE(snaps);
  for (const auto& s : *snaps) {
    EXPECT_TRUE(s.rows.empty());
    EXPECT_FALSE(s.columns.empty());
  }
  EXPECT_EQ(dump(c), before);
}

TEST(Snapshots, StorageClassesAndGuards) {
  testing_support::TestDb db;
  auto& c = db.conn();
  ASSERT_TRUE(
      c.exec("CREATE TABLE cells (k TEXT, a, b, d, e);"
             "INSERT INTO cells VALUES ('x', NULL, 42, 2.5, x'00ff00');"
             "INSERT INTO cells VALUES ('bad', CAST(x'ff' AS TEXT), 0, 0, 0);"));
  auto snap = activity::snapshot_rows(c, "cells", "k", "x");
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->columns, (std::vector<std::string>{"k", "a", "b", "d", "e"}));
  ASSERT_EQ(snap->rows.size(), 1u);
  const auto& row = snap->rows[0];
  EXPECT_EQ(row[1], db::Value(std::monostate{}));
  EXPECT_EQ(row[2], db::Value(std::int64_t{42}));
  EXPECT_EQ(row[3], db::Value(2.5));
  EXPECT_EQ(row[4], db::Value(db::Blob{0x00, 0xff, 0x00}));

  EXPECT_FALSE(activity::snapshot_rows(c, "cells", "k", "bad"));  // text that is not UTF-8
  EXPECT_FALSE(activity::snapshot_rows(c, "cells; DROP TABLE cells", "k", "x"));
  EXPECT_EQ(count_rows(c, "SELECT COUNT(*) FROM cells"), 2);

  auto two = activity::execute_text_param(c, "DELETE FROM cells WHERE k = ?1 OR k = ?2", "x");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), "Wrong number of parameters passed to query. Got 1, needed 2");
  EXPECT_EQ(activity::execute_text_param(c, "DELETE FROM cells WHERE k = ?1", "x").value(), 1);
}

}  // namespace
