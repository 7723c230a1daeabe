#include "activity/activity_store.h"

#include <gtest/gtest.h>

#include "activity/kv_settings.h"
#include "testing/capture_state_access.h"
#include "testing/test_db.h"

namespace activity {
namespace {

ActivityStore open_store(const testing_support::TestDb& db) {
  auto store = ActivityStore::from_connection(*db::Connection::open(db.path()));
  EXPECT_TRUE(store) << store.error();
  ActivityStore s = std::move(*store);
  settings::TrackingHours hours = s.tracking_hours();
  hours.enabled = false;
  s.set_tracking_hours(hours);
  return s;
}

TEST(StoreOpening, CaptureSwitchReadsOnlyExactFalseAsOff) {
  struct Case {
    std::optional<const char*> stored;
    bool enabled;
  };
  const Case cases[] = {
      {std::nullopt, true}, {"false", false}, {"False", true}, {"0", true},
      {" false", true},     {"FALSE", true},  {"true", true},  {"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    testing_support::TestDb db;
    if (c.stored) {
      ASSERT_TRUE(write_setting(db.conn(), "capture_enabled", *c.stored));
    }
    EXPECT_EQ(open_store(db).capture_enabled(), c.enabled);
  }
}

TEST(StoreOpening, IdleThresholdIsAPlainUnsignedNumberOrTheDefault) {
  struct Case {
    std::optional<const char*> stored;
    std::uint64_t threshold;
  };
  const Case cases[] = {
      {std::nullopt, 300000},
      {"+120000", 120000},
      {"120000", 120000},
      {"120000 ", 300000},
      {" 120000", 300000},
      {"-5", 300000},
      {"", 300000},
      {"500", 500},
      {"++5", 300000},
      {"12e3", 300000},
      {"99999999999999999999", 300000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    testing_support::TestDb db;
    if (c.stored) {
      ASSERT_TRUE(write_setting(db.conn(), "idle_threshold_ms", *c.stored));
    }
    EXPECT_EQ(open_store(db).idle_threshold_ms(), c.threshold);
  }
}

TEST(StoreOpening, SegmentsLeftOpenByACrashEndAtTheirStart) {
  testing_support::TestDb db;
  ASSERT_TRUE(db.conn().exec(R"sql(
    INSERT INTO segments (app, title, kind, started_at, ended_at) VALUES
      ('A', '', 'activity', 1000, NULL), ('B', '', 'activity', 2000, 2500), ('Idle', '', 'break', 3000, NULL);
  )sql"));
  ActivityStore store = open_store(db);
  EXPECT_FALSE(store.current());
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM segments WHERE ended_at IS NULL"), 0);
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT ended_at FROM segments WHERE app = 'A'"), 1000);
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT ended_at FROM segments WHERE app = 'B'"), 2500);
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT ended_at FROM segments WHERE app = 'Idle'"), 3000);
}

TEST(StoreOpening, StartsWithEmptyCaptureState) {
  testing_support::TestDb db;
  ActivityStore store = ActivityStore::from_connection(*db::Connection::open(db.path())).value();
  EXPECT_FALSE(store.presence_since());
  EXPECT_FALSE(store.summary_since());
  EXPECT_TRUE(store.history.undo.empty());
  EXPECT_TRUE(store.history.redo.empty());
  EXPECT_EQ(store.tracking_hours(), settings::TrackingHours{});
  EXPECT_FALSE(store.pending_sample());
  EXPECT_EQ(store.last_idle_ms(), 0u);
  EXPECT_TRUE(store.capture_enabled());
  EXPECT_FALSE(store.tracking_forced());
  EXPECT_FALSE(read_setting(store.connection, "capture_enabled")) << "opening seeds no key";
}

TEST(Segments, OpenRecordsTheAppOrSite) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  struct Case {
    std::optional<std::string> bundle;
    std::optional<std::string> domain;
    const char* identifier;
    const char* kind;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "Notes", "app"},
      {"com.example.notes", std::nullopt, "com.example.notes", "app"},
      {"com.example.browser", "docs.example", "docs.example", "site"},
  };
  std::int64_t at = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    ASSERT_TRUE(store.close_open_segment(at));
    ASSERT_TRUE(
        store.open_segment("Notes", "t", "activity", std::nullopt, ++at, c.bundle, std::nullopt, c.domain));
    auto st = db.conn().query(
        "SELECT kind, display_name, first_seen, last_seen FROM apps WHERE identifier = ?1", c.identifier);
    ASSERT_TRUE(*st->step()) << "no apps row";
    EXPECT_EQ(st->get<std::string>(0), c.kind);
    EXPECT_EQ(st->get<std::string>(1), "Notes");
    EXPECT_EQ(st->get<std::int64_t>(3), at);
  }
  // Seen again under another name: only the times move; the id, name and
  // exclusion stay.
  ASSERT_TRUE(db.conn().exec("UPDATE apps SET excluded = 1 WHERE identifier = 'Notes'"));
  auto id_before = *db.conn().query_value<std::string>("SELECT id FROM apps WHERE identifier = 'Notes'");
  ASSERT_TRUE(store.close_open_segment(at));
  ASSERT_TRUE(store.open_segment("Notes", "t", "activity", std::nullopt, 9000, std::nullopt, std::nullopt,
                                 std::nullopt));
  auto st = db.conn().query(
      "SELECT id, excluded, first_seen, last_seen, updated_at FROM apps WHERE identifier = 'Notes'");
  ASSERT_TRUE(*st->step());
  EXPECT_EQ(st->get<std::string>(0), id_before);
  EXPECT_EQ(st->get<std::int64_t>(1), 1);
  EXPECT_EQ(st->get<std::int64_t>(2), 1001);
  EXPECT_EQ(st->get<std::int64_t>(3), 9000);
  EXPECT_EQ(st->get<std::int64_t>(4), 9000);

  // Sessions are not apps.
  ASSERT_TRUE(store.close_open_segment(9000));
  ASSERT_TRUE(store.open_segment("Focus", "Deep work", "focus", std::string("Deep work"), 9500, std::nullopt,
                                 std::nullopt, std::nullopt));
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM apps WHERE display_name = 'Focus'"),
            0);
}

TEST(Segments, BrokenAppListNeverStopsTracking) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  ASSERT_TRUE(db.conn().exec("DROP TABLE apps"));
  CaptureSample sample;
  sample.app = "Editor";
  EXPECT_FALSE(store.is_excluded(sample)) << "an error reads as not excluded";
  auto changed = store.record_sample(sample, 0, 1000);
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(*changed);
  ASSERT_TRUE(store.current());
  EXPECT_EQ(store.current()->app, "Editor");
}

TEST(Segments, ExclusionTakesEffectAtTheNextTickFromAnyConnection) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  CaptureSample editor;
  editor.app = "Editor";
  editor.bundle_id = "com.example.editor";
  CaptureSample site;
  site.app = "Browser";
  site.domain = "news.example";
  ASSERT_TRUE(*store.record_sample(editor, 0, 1000));
  EXPECT_FALSE(store.is_excluded(editor));
  EXPECT_FALSE(store.is_excluded(site));

  // Excluded through the store's own connection (the app list's command).
  ASSERT_TRUE(store.connection.exec("UPDATE apps SET excluded = 1 WHERE identifier = 'com.example.editor'"));
  EXPECT_TRUE(store.is_excluded(editor));
  EXPECT_TRUE(*store.record_sample(editor, 0, 2000)) << "the open segment ends";
  EXPECT_FALSE(store.current());

  // Through another connection, by display name; then soft-deleted again.
  ASSERT_TRUE(db.conn().exec(R"sql(
    INSERT INTO apps (id, kind, identifier, display_name, excluded, first_seen, last_seen, created_at, updated_at)
    VALUES ('s', 'site', 'other.example', 'Browser', 1, 0, 0, 0, 0)
  )sql"));
  EXPECT_TRUE(store.is_excluded(site)) << "matched by display name";
  ASSERT_TRUE(db.conn().exec("UPDATE apps SET deleted_at = 5 WHERE id = 's'"));
  EXPECT_FALSE(store.is_excluded(site));
  ASSERT_TRUE(db.conn().exec("UPDATE apps SET excluded = 0"));
  EXPECT_FALSE(store.is_excluded(editor));
}

TEST(Segments, FailedInsertLeavesTheOpenSegmentAlone) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  ASSERT_TRUE(
      store.open_segment("A", "", "activity", std::nullopt, 1000, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(db.conn().exec(
      "CREATE TRIGGER no_inserts BEFORE INSERT ON segments BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  auto opened =
      store.open_segment("B", "", "activity", std::nullopt, 2000, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "disk says no");
  ASSERT_TRUE(store.current());
  EXPECT_EQ(store.current()->app, "A");

  // A failing open after a successful close leaves nothing open; the next
  // tick starts afresh once the database works again.
  CaptureSample title_change;
  title_change.app = "A";
  title_change.title = "other";
  auto failed = store.record_sample(title_change, 0, 3000);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(store.current());
  ASSERT_TRUE(db.conn().exec("DROP TRIGGER no_inserts"));
  EXPECT_TRUE(*store.record_sample(title_change, 0, 4000));
  EXPECT_EQ(store.current()->started_at, 4000);
}

TEST(Segments, CloseForgetsTheSegmentEvenWhenTheUpdateFailsAndNeverEndsBeforeItsStart) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  EXPECT_FALSE(*store.close_open_segment(5000)) << "nothing open";

  ASSERT_TRUE(
      store.open_segment("A", "", "activity", std::nullopt, 5000, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_TRUE(*store.close_open_segment(4000)) << "wall clock went back";
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT ended_at FROM segments"), 5000);

  ASSERT_TRUE(
      store.open_segment("B", "", "activity", std::nullopt, 6000, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(db.conn().exec(
      "CREATE TRIGGER no_updates BEFORE UPDATE ON segments BEGIN SELECT RAISE(ABORT, 'read-only'); END"));
  auto closed = store.close_open_segment(7000);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "read-only");
  EXPECT_FALSE(store.current());
}

TEST(Segments, SuspendEndsTheSegmentThePendingSwitchAndForcedTracking) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  ASSERT_TRUE(
      store.open_segment("A", "", "activity", std::nullopt, 1000, std::nullopt, std::nullopt, std::nullopt));
  CaptureSample other;
  other.app = "B";
  CaptureStateAccess::pending_sample(store) = other;
  CaptureStateAccess::tracking_forced(store) = true;
  EXPECT_TRUE(*store.close_and_end_override(3000));
  EXPECT_FALSE(store.current());
  EXPECT_FALSE(store.pending_sample());
  EXPECT_FALSE(store.tracking_forced());
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT ended_at FROM segments"), 3000);
  EXPECT_FALSE(*store.close_and_end_override(4000)) << "nothing open";
}

TEST(Segments, MarkReviewedUpdatesTheOpenCopyToo) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  ASSERT_TRUE(
      store.open_segment("A", "", "activity", std::nullopt, 1000, std::nullopt, std::nullopt, std::nullopt));
  const std::int64_t id = store.current()->id;
  ASSERT_TRUE(store.mark_segment_reviewed(id + 100)) << "an unknown id is not an error";
  EXPECT_FALSE(store.current()->reviewed);
  ASSERT_TRUE(store.mark_segment_reviewed(id));
  EXPECT_TRUE(store.current()->reviewed);
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT reviewed FROM segments WHERE id = ?1", id), 1);
  EXPECT_TRUE(store.capture_status(2000).current->reviewed);
}

TEST(CaptureStatus, TrackingActiveFollowsCaptureHoursForcingAndTheOpenSegment) {
  setenv("TZ", "UTC0", 1);
  tzset();
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  settings::TrackingHours hours = store.tracking_hours();
  hours.enabled = true;
  hours.defaultStart = "09:00";
  hours.defaultEnd = "17:00";
  store.set_tracking_hours(hours);
  const std::int64_t noon = 1'709'553'600'000;   // Monday 12:00 UTC
  const std::int64_t night = 1'709'593'200'000;  // Monday 23:00 UTC
  struct Case {
    bool capture;
    bool forced;
    const char* open_kind;  // "" for none
    std::int64_t at;
    bool in_hours;
    bool active;
  };
  const Case cases[] = {
      {true, false, "", noon, true, true},         {true, false, "", night, false, false},
      {true, true, "", night, false, true},        {true, false, "activity", night, false, true},
      {true, false, "focus", night, false, false}, {false, true, "activity", noon, true, false},
  };
  for (const auto& c : cases) {
    CaptureStateAccess::current(store).reset();
    if (*c.open_kind) {
      CaptureStateAccess::current(store) = OpenSegment{};
      CaptureStateAccess::current(store)->kind = c.open_kind;
    }
    CaptureStateAccess::capture_enabled(store) = c.capture;
    CaptureStateAccess::tracking_forced(store) = c.forced;
    CaptureStateAccess::last_idle_ms(store) = 42;
    store.set_summary_since(77);
    CaptureStatus status = store.capture_status(c.at);
    EXPECT_EQ(status.in_tracking_hours, c.in_hours);
    EXPECT_EQ(status.tracking_active, c.active) << c.capture << c.forced << c.open_kind << c.at;
    EXPECT_EQ(status.idle_ms, 42u);
    EXPECT_EQ(status.summary_since, 77);
    EXPECT_EQ(status.current.has_value(), *c.open_kind != 0);
  }
}

TEST(CaptureSettings, IdleThresholdHasAOneSecondFloor) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "1000"}, {999, "1000"}, {1000, "1000"}, {90000, "90000"}};
  for (const auto& [given, stored] : cases) {
    ASSERT_TRUE(store.set_idle_threshold(given));
    EXPECT_EQ(store.idle_threshold_ms(), std::stoull(stored));
    EXPECT_EQ(read_setting(db.conn(), "idle_threshold_ms"), stored);
  }
  // The next opening reads it back.
  EXPECT_EQ(open_store(db).idle_threshold_ms(), 90000u);
}

TEST(CaptureSettings, FailedWritesKeepTheChangeInMemory) {
  testing_support::TestDb db;
  ActivityStore store = open_store(db);
  ASSERT_TRUE(
      db.conn().exec("CREATE TRIGGER no_settings BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, "
                     "'settings locked'); END"));
  auto r = store.set_idle_threshold(60000);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "settings locked");
  EXPECT_EQ(store.idle_threshold_ms(), 60000u);
  auto off = store.set_capture_enabled(false, 1000);
  ASSERT_FALSE(off);
  EXPECT_FALSE(store.capture_enabled());
}

}  // namespace
}  // namespace activity
