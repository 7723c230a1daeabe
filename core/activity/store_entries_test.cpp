#include "activity/store_entries.h"

#include <gtest/gtest.h>

#include "testing/test_db.h"

namespace {

constexpr std::int64_t kMin = 60'000;
constexpr std::int64_t kT0 = 1'700'000'000'000;

// The store's own open segment drives the build, and a split moves it.
TEST(StoreEntries, BuildsFromTheStoresOpenSegment) {
  testing_support::TestDb db;
  auto store = activity::ActivityStore::from_connection(*db::Connection::open(db.path()));
  ASSERT_TRUE(store) << store.error();
  ASSERT_TRUE(store->open_segment("Editor", "notes.md", "activity", std::nullopt, kT0, std::nullopt,
                                  std::nullopt, std::nullopt));
  const std::int64_t first = store->current()->id;

  auto list = activity::rebuild_entries(*store, 0, kT0 + 20 * kMin, kT0 + 20 * kMin);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(word((*list)[0].status), "building");
  const std::string live = (*list)[0].id;

  ASSERT_TRUE(store->connection.execute("UPDATE time_entries SET status = 'approved' WHERE id = ?1", live));
  auto changed = activity::build_entries(*store, 0, kT0 + 30 * kMin, kT0 + 30 * kMin);
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(*changed);
  ASSERT_TRUE(store->current());
  EXPECT_NE(store->current()->id, first);
  EXPECT_EQ(store->current()->started_at, kT0 + 20 * kMin);
  EXPECT_EQ(word(activity::get_time_entry(*store, live)->status), "approved");
  EXPECT_EQ(activity::load_entry_detail(*store, live)->segments.size(), 1u);
}

}  // namespace
