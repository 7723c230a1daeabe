// Test support for the entry history: a store on a fresh database and short
// writers and readers of the rows the history operations touch. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "activity/activity_store.h"
#include "activity/time_entry.h"
#include "testing/entry_rows.h"
#include "testing/test_db.h"

namespace history_test {

inline constexpr std::int64_t kMin = 60'000;
inline constexpr std::int64_t kT0 = 1'700'000'000'000;  // a fixed "09:00"
// Test times are whole minutes from kT0, turned into the milliseconds the rows hold: at_min(30) is
// kT0 + 1'800'000.
inline std::int64_t at_min(std::int64_t minutes) { return kT0 + minutes * kMin; }

using testing_support::count_rows;

// GoogleTest builds a new fixture object for each test, so entries, segments and undo history do
// not carry over from one test to the next.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = activity::ActivityStore::from_connection(*db::Connection::open(db_.path()));
    // A fatal failure here makes GoogleTest skip the test body, so store() is not reached while
    // store_ is empty.
    ASSERT_TRUE(s) << s.error();
    store_.emplace(std::move(*s));
  }

  activity::ActivityStore& store() { return *store_; }
  db::Connection& conn() { return store_->connection; }

  void entry(const std::string& id, std::int64_t start_min, std::int64_t end_min,
             const std::string& status = "pending", std::optional<std::string> category = std::nullopt,
             std::optional<std::string> project = std::nullopt, const std::string& source = "auto",
             const std::string& description = "Work") {
    testing_support::EntryRow row;
    row.id = id;
    row.started_at = at_min(start_min);
    row.ended_at = at_min(end_min);
    row.status = status;
    row.source = source;
    row.category_id = std::move(category);
    row.project_id = std::move(project);
    row.description = description;
    testing_support::add_entry(conn(), row);
  }

  std::int64_t segment(std::int64_t start_min, std::optional<std::int64_t> end_min,
                       std::optional<std::string> entry_id, const std::string& app = "Editor",
                       const std::string& kind = "activity", const std::string& title = "main.cpp") {
    testing_support::SegmentRow s;
    s.app = app;
    s.title = title;
    s.kind = kind;
    s.started_at = at_min(start_min);
    // An absent end leaves the segment open instead of giving it a time.
    if (end_min) s.ended_at = at_min(*end_min);
    s.entry_id = std::move(entry_id);
    return testing_support::add_segment(conn(), s);
  }

  // ASSERT_TRUE returns from this helper only: the test is marked failed, but its body goes on.
  void exec(const std::string& sql) { ASSERT_TRUE(conn().exec(sql)) << sql; }

  activity::TimeEntry row(const std::string& id) {
    auto e = activity::get_time_entry(conn(), id);
    EXPECT_TRUE(e) << id << ": " << (e ? "" : e.error());
    // A failed read is recorded above without ending the test, which then compares against a
    // default entry.
    return e.value_or(activity::TimeEntry{});
  }

  std::int64_t count(const std::string& sql) { return count_rows(conn(), sql); }
  std::int64_t events(const std::string& entry_id, const std::string& kind) {
    auto n = conn().query_value<std::int64_t>(
        "SELECT COUNT(*) FROM entry_events WHERE entry_id = ?1 AND kind = ?2", entry_id, kind);
    EXPECT_TRUE(n) << n.error();
    // No real count is negative, so a failed query cannot pass for an expected 0.
    return n.value_or(-1);
  }

  // Every row of `table` in insertion (rowid) order, one line each, with the
  // `skipped` columns left out: whole tables compared as one text.
  std::string table_text(const std::string& table, const std::set<std::string>& skipped = {}) {
    std::string columns;
    auto info = conn().query("SELECT name FROM pragma_table_info(?1) ORDER BY cid", table);
    EXPECT_TRUE(info) << info.error();
    while (info && info->step().value_or(false)) {
      const std::string name = info->get_text(0);
      if (skipped.contains(name)) continue;
      // For columns id and kind this builds quote(id) || ' ' || quote(kind). quote() writes NULL
      // as a word and puts text in quotes; a bare NULL would turn the whole joined line into NULL
      // and hide the other columns.
      columns += (columns.empty() ? "quote(" : " || ' ' || quote(") + name + ")";
    }
    std::string out;
    auto st = conn().query("SELECT " + columns + " FROM " + table + " ORDER BY rowid");
    EXPECT_TRUE(st) << st.error();
    while (st && st->step().value_or(false)) out += st->get_text(0) + "\n";
    return out;
  }

 private:
  // Declared before store_ and therefore destroyed after it, so the store is gone before the
  // database under it.
  testing_support::TestDb db_;
  std::optional<activity::ActivityStore> store_;
};

}  // namespace history_test
