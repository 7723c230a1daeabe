#include "activity/capture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <sqlite3.h>

#include "activity/activity_store.h"
#include "activity/kv_settings.h"
#include "testing/capture_state_access.h"
#include "testing/test_db.h"

namespace activity {
namespace {

using std::chrono::milliseconds;

// Monday 2024-03-04 00:00:00 UTC; the tests run with TZ set to UTC.
constexpr std::int64_t kMonday = 1'709'510'400'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kMinute = 60'000;

CaptureSample app(std::string name, std::string title = "",
                  std::optional<std::string> bundle = std::nullopt) {
  CaptureSample s;
  s.app = std::move(name);
  s.title = std::move(title);
  s.bundle_id = std::move(bundle);
  return s;
}

CaptureSample page(std::string url, std::string domain) {
  CaptureSample s = app("Browser", "Docs", "org.example.browser");
  s.url = std::move(url);
  s.domain = std::move(domain);
  return s;
}

CaptureSample present(CaptureSample s) {
  s.present = true;
  return s;
}

// One stored row as the assertions compare it.
struct RowView {
  std::string app;
  std::string title;
  std::string kind;
  std::int64_t start;
  std::optional<std::int64_t> end;
  bool operator==(const RowView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RowView& r) {
  os << "{" << r.app << "|" << r.title << "|" << r.kind << " " << r.start << ".."
     << (r.end ? std::to_string(*r.end) : "open") << "}";
  return os;
}

RowView row(std::string app, std::int64_t start, std::optional<std::int64_t> end, std::string title = "") {
  return RowView{std::move(app), std::move(title), "activity", start, end};
}
RowView idle_row(std::int64_t start, std::optional<std::int64_t> end) {
  return RowView{"Idle", "No activity", "break", start, end};
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
    store = open_store();
  }

  ActivityStore open_store() {
    auto opened = ActivityStore::from_connection(*db::Connection::open(db.path()));
    EXPECT_TRUE(opened) << opened.error();
    ActivityStore s = std::move(*opened);
    s.set_monotonic_clock([this] { return mono; });
    settings::TrackingHours hours = s.tracking_hours();
    hours.enabled = false;
    s.set_tracking_hours(hours);
    return s;
  }

  // One tick at `at`; the monotonic clock moves with the wall clock unless
  // told otherwise.
  db::Result<bool> tick(std::optional<CaptureSample> sample, std::uint64_t idle, std::int64_t at,
                        std::optional<std::int64_t> mono_at = std::nullopt) {
    mono = std::chrono::steady_clock::time_point(milliseconds(mono_at.value_or(at)));
    return store.record_sample(std::move(sample), idle, at);
  }

  std::vector<RowView> rows() {
    std::vector<RowView> out;
    auto st = db.conn().query("SELECT app, title, kind, started_at, ended_at FROM segments ORDER BY id");
    while (*st->step()) {
      out.push_back(RowView{st->get<std::string>(0), st->get<std::string>(1), st->get<std::string>(2),
                            st->get<std::int64_t>(3), st->get<std::optional<std::int64_t>>(4)});
    }
    return out;
  }

  void set_hours(const char* start, const char* end) {
    settings::TrackingHours hours = store.tracking_hours();
    hours.enabled = true;
    hours.perDay = false;
    hours.defaultStart = start;
    hours.defaultEnd = end;
    store.set_tracking_hours(hours);
  }

  testing_support::TestDb db;
  std::chrono::steady_clock::time_point mono{};
  ActivityStore store;
};

struct Step {
  std::int64_t at;
  std::optional<CaptureSample> sample;
  std::uint64_t idle = 0;
  bool changed = false;
  std::optional<std::int64_t> mono = std::nullopt;  // when the monotonic clock differs from the wall clock
};

struct SampleCase {
  const char* name;
  const char* setup_sql;
  std::vector<Step> steps;
  std::vector<RowView> expected;
};

TEST_F(CaptureTest, RecordSampleDecisions) {
  const std::string A = "Editor", B = "Terminal", C = "Mail";
  const SampleCase cases[] = {
      {"a glance at another app and back within 20 s records no switch",
       "",
       {{0, app(A), 0, true}, {1000, app(B)}, {15000, app(B)}, {16000, app(A)}, {17000, app(A)}},
       {row(A, 0, std::nullopt)}},
      {"a switch settles at 20,000 ms and is dated back to when the app was first seen",
       "",
       {{0, app(A), 0, true}, {1000, app(B)}, {20999, app(B)}, {21000, app(B), 0, true}},
       {row(A, 0, 1000), row(B, 1000, std::nullopt)}},
      {"a third app restarts the settling time",
       "",
       {{0, app(A), 0, true}, {1000, app(B)}, {11000, app(C)}, {26000, app(C)}, {31000, app(C), 0, true}},
       {row(A, 0, 11000), row(C, 11000, std::nullopt)}},
      {"coming back to the open app forgets the pending one",
       "",
       {{0, app(A), 0, true},
        {1000, app(B)},
        {2000, app(A)},
        {15000, app(B)},
        {34000, app(B)},
        {35000, app(B), 0, true}},
       {row(A, 0, 15000), row(B, 15000, std::nullopt)}},
      {"a tick without a sample keeps the pending app",
       "",
       {{0, app(A), 0, true}, {1000, app(B)}, {5000, std::nullopt}, {21000, app(B), 0, true}},
       {row(A, 0, 1000), row(B, 1000, std::nullopt)}},
      {"the monotonic clock settles a switch when the wall clock went back",
       "",
       {{0, app(A), 0, true}, {1000, app(B)}, {500, app(B), 0, true, 21000}},
       {row(A, 0, 1000), row(B, 1000, std::nullopt)}},
      {"a switch dated before the open segment began closes it at its start",
       "",
       {{10000, app(A), 0, true}, {5000, app(B), 0, false, 11000}, {6000, app(B), 0, true, 31000}},
       {row(A, 10000, 10000), row(B, 10000, std::nullopt)}},
      {"a title change within one app splits at once",
       "",
       {{0, app(A, "one.txt"), 0, true}, {5000, app(A, "two.txt"), 0, true}},
       {row(A, 0, 5000, "one.txt"), row(A, 5000, std::nullopt, "two.txt")}},
      {"an address change splits, a domain change alone does not",
       "",
       {{0, page("https://a.example/1", "a.example"), 0, true},
        {1000, page("https://a.example/1", "b.example")},
        {2000, page("https://a.example/2", "b.example"), 0, true}},
       {row("Browser", 0, 2000, "Docs"), row("Browser", 2000, std::nullopt, "Docs")}},
      {"the same name with another bundle id is another app",
       "",
       {{0, app(A, "", "com.a"), 0, true},
        {1000, app(A, "", "com.b")},
        {21000, app(A, "", "com.b"), 0, true}},
       {row(A, 0, 1000), row(A, 1000, std::nullopt)}},
      {"a sample without a bundle id matches by name and splits on the bundle change",
       "",
       {{0, app(A, "", "com.a"), 0, true}, {1000, app(A), 0, true}},
       {row(A, 0, 1000), row(A, 1000, std::nullopt)}},
      {"idle at the threshold ends the segment when the idle time began and opens an idle break there",
       "",
       {{0, app(A), 0, true}, {400000, app(A), 299999}, {401000, app(A), 300000, true}},
       {row(A, 0, 101000), idle_row(101000, std::nullopt)}},
      {"idle longer than the segment ends it at its start",
       "",
       {{100000, app(A), 0, true}, {200000, app(A), 500000, true}},
       {row(A, 100000, 100000), idle_row(100000, std::nullopt)}},
      {"a present app keeps the segment alive; idleness then counts from its last sample",
       "",
       {{0, present(app(A)), 0, true},
        {400000, present(app(A)), 400000},
        {500000, app(A), 500000},
        {800000, app(A), 800000, true}},
       {row(A, 0, 400000), idle_row(400000, std::nullopt)}},
      {"returning from idle closes the break and opens activity, both at now",
       "",
       {{0, std::nullopt, 300000, true}, {5000, app(A), 0, true}},
       {idle_row(0, 5000), row(A, 5000, std::nullopt)}},
      {"returning from idle with nothing in front only closes the break",
       "",
       {{0, std::nullopt, 300000, true}, {5000, std::nullopt, 0, true}, {6000, std::nullopt, 0}},
       {idle_row(0, 5000)}},
      {"idle while idle changes nothing",
       "",
       {{0, app(A), 300000, true}, {5000, app(A), 305000}},
       {idle_row(0, std::nullopt)}},
      {"an excluded app ends the activity segment and opens nothing",
       "INSERT INTO apps (id, kind, identifier, display_name, excluded, first_seen, last_seen, created_at, "
       "updated_at) VALUES ('x', 'app', 'com.secret', 'Secret', 1, 0, 0, 0, 0)",
       {{0, app(A), 0, true}, {1000, app("Secret", "", "com.secret"), 0, true}, {2000, app("Secret")}},
       {row(A, 0, 1000)}},
      {"an idle break stays open while an excluded app is in front",
       "INSERT INTO apps (id, kind, identifier, display_name, excluded, first_seen, last_seen, created_at, "
       "updated_at) VALUES ('x', 'site', 'secret.example', 'Browser', 1, 0, 0, 0, 0)",
       {{0, std::nullopt, 300000, true}, {1000, page("https://secret.example/", "secret.example"), 0}},
       {idle_row(0, std::nullopt)}},
      {"a soft-deleted exclusion no longer excludes",
       "INSERT INTO apps (id, kind, identifier, display_name, excluded, first_seen, last_seen, created_at, "
       "updated_at, deleted_at) VALUES ('x', 'app', 'Secret', 'Secret', 1, 0, 0, 0, 0, 5)",
       {{0, app("Secret"), 0, true}},
       {row("Secret", 0, std::nullopt)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestDb fresh;
    auto opened = ActivityStore::from_connection(*db::Connection::open(fresh.path()));
    ASSERT_TRUE(opened) << opened.error();
    store = std::move(*opened);
    store.set_monotonic_clock([this] { return mono; });
    settings::TrackingHours hours = store.tracking_hours();
    hours.enabled = false;
    store.set_tracking_hours(hours);
    if (*c.setup_sql) {
      ASSERT_TRUE(store.connection.exec(c.setup_sql));
    }
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      auto changed = tick(s.sample, s.idle, s.at, s.mono);
      ASSERT_TRUE(changed) << "step " << i << ": " << changed.error();
      EXPECT_EQ(*changed, s.changed) << "step " << i << " at " << s.at;
    }
    std::vector<RowView> stored;
    auto st = fresh.conn().query("SELECT app, title, kind, started_at, ended_at FROM segments ORDER BY id");
    while (*st->step()) {
      stored.push_back(RowView{st->get<std::string>(0), st->get<std::string>(1), st->get<std::string>(2),
                               st->get<std::int64_t>(3), st->get<std::optional<std::int64_t>>(4)});
    }
    EXPECT_EQ(stored, c.expected);
  }
}

TEST_F(CaptureTest, RepeatedIdenticalSampleWritesNothing) {
  ASSERT_TRUE(tick(app("Editor", "main.cpp", "com.editor"), 0, 0));
  sqlite3* handle = store.connection.handle();
  const int before = sqlite3_total_changes(handle);
  for (int i = 1; i <= 50; ++i) {
    auto changed = tick(app("Editor", "main.cpp", "com.editor"), 1000, i * 1000);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(*changed);
  }
  EXPECT_EQ(sqlite3_total_changes(handle), before);
  EXPECT_EQ(store.last_idle_ms(), 1000u);
}

TEST_F(CaptureTest, TrackingHoursGateNewSegmentsAndIdleBreaks) {
  set_hours("09:00", "17:00");
  const std::int64_t day = kMonday;
  // Outside the hours nothing starts.
  EXPECT_FALSE(*tick(app("Editor"), 0, day + 8 * kHour));
  // Inside, a segment opens; it goes on after the hours end and still splits.
  EXPECT_TRUE(*tick(app("Editor", "a"), 0, day + 16 * kHour + 50 * kMinute));
  EXPECT_TRUE(*tick(app("Editor", "b"), 0, day + 17 * kHour + 5 * kMinute));
  // Going idle after the hours closes it when the idle time began; no idle break.
  EXPECT_TRUE(*tick(app("Editor", "b"), 10 * kMinute, day + 17 * kHour + 20 * kMinute));
  EXPECT_FALSE(store.current());
  EXPECT_EQ(rows(),
            (std::vector<RowView>{
                row("Editor", day + 16 * kHour + 50 * kMinute, day + 17 * kHour + 5 * kMinute, "a"),
                row("Editor", day + 17 * kHour + 5 * kMinute, day + 17 * kHour + 10 * kMinute, "b")}));
  // With nothing open and outside the hours, an idle user gets no break either.
  EXPECT_FALSE(*tick(std::nullopt, 10 * kMinute, day + 18 * kHour));
}

TEST_F(CaptureTest, IdleBreakOutsideHoursIsClosedAndNotReplaced) {
  set_hours("09:00", "17:00");
  EXPECT_TRUE(*tick(std::nullopt, 300000, kMonday + 16 * kHour));
  ASSERT_TRUE(store.current() && store.current()->is_idle_break());
  // The hours end while the user is away: the break closes at the next tick.
  EXPECT_TRUE(*tick(std::nullopt, 300000, kMonday + 17 * kHour));
  EXPECT_FALSE(store.current());
  EXPECT_FALSE(*tick(app("Editor"), 0, kMonday + 17 * kHour + 1000));
}

TEST_F(CaptureTest, OvernightTrackingHoursStartSegmentsOnlyInside) {
  const std::pair<std::int64_t, bool> cases[] = {
      {23 * kHour + 30 * kMinute, true},   // 23:30
      {29 * kHour + 59 * kMinute, true},   // 05:59 the next morning
      {30 * kHour, false},                 // 06:00
      {21 * kHour + 59 * kMinute, false},  // 21:59
      {22 * kHour, true},                  // 22:00
  };
  for (const auto& [offset, inside] : cases) {
    SCOPED_TRACE(offset);
    CaptureStateAccess::current(store).reset();
    set_hours("22:00", "06:00");
    auto changed = tick(app("Editor"), 0, kMonday + offset);
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ(*changed, inside);
    EXPECT_EQ(store.current().has_value(), inside);
  }
}

TEST_F(CaptureTest, CaptureSwitchedOnOutsideHoursForcesTracking) {
  set_hours("09:00", "17:00");
  const std::int64_t evening = kMonday + 20 * kHour;
  ASSERT_TRUE(store.set_capture_enabled(true, evening));
  EXPECT_TRUE(store.tracking_forced());
  EXPECT_TRUE(*tick(app("Editor"), 0, evening + 1000));
  // Idleness ends the forced run: no idle break outside the hours.
  EXPECT_TRUE(*tick(app("Editor"), 300000, evening + 400000));
  EXPECT_FALSE(store.tracking_forced());
  EXPECT_FALSE(store.current());

  // Switching off again at once only ends the override.
  ASSERT_TRUE(store.set_capture_enabled(true, evening + 500000));
  ASSERT_TRUE(*tick(app("Editor"), 0, evening + 501000));
  ASSERT_TRUE(store.set_capture_enabled(false, evening + 502000));
  EXPECT_FALSE(store.tracking_forced());
  EXPECT_TRUE(store.capture_enabled());
  EXPECT_EQ(read_setting(db.conn(), "capture_enabled"), "true");
  EXPECT_FALSE(store.current()) << "the open segment is closed";
  EXPECT_EQ(rows().back().end, evening + 502000);
}

TEST_F(CaptureTest, CaptureSwitchedOffInsideHoursIsStored) {
  set_hours("09:00", "17:00");
  const std::int64_t noon = kMonday + 12 * kHour;
  ASSERT_TRUE(*tick(app("Editor"), 0, noon));
  CaptureStateAccess::pending_sample(store) = app("Other");
  ASSERT_TRUE(store.set_capture_enabled(false, noon + 1000));
  EXPECT_FALSE(store.capture_enabled());
  EXPECT_FALSE(store.tracking_forced());
  EXPECT_FALSE(store.pending_sample());
  EXPECT_FALSE(store.current());
  EXPECT_EQ(read_setting(db.conn(), "capture_enabled"), "false");
  // Nothing open: still a success.
  EXPECT_TRUE(store.set_capture_enabled(false, noon + 2000));
  // Switching on opens nothing by itself, and inside the hours forces nothing.
  ASSERT_TRUE(store.set_capture_enabled(true, noon + 3000));
  EXPECT_FALSE(store.current());
  EXPECT_FALSE(store.tracking_forced());
  EXPECT_EQ(read_setting(db.conn(), "capture_enabled"), "true");
}

TEST_F(CaptureTest, CaptureOffClosesFocusAndIdleBreakButNotABreakSession) {
  struct Case {
    const char* kind;
    std::optional<std::string> label;
    bool stays_open;
  };
  const Case cases[] = {
      {"focus", std::string("Deep work"), false},
      {"break", std::string("Idle"), false},
      {"break", std::nullopt, true},
      {"break", std::string("Lunch"), true},
      {"activity", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.label.value_or("-"));
    CaptureStateAccess::capture_enabled(store) = true;
    ASSERT_TRUE(store.close_open_segment(0));
    ASSERT_TRUE(store.open_segment("X", "", c.kind, c.label, 1000, std::nullopt, std::nullopt, std::nullopt));
    CaptureStateAccess::capture_enabled(store) = false;
    CaptureStateAccess::tracking_forced(store) = true;
    auto changed = tick(app("Editor"), 0, 2000);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, !c.stays_open);
    EXPECT_EQ(store.current().has_value(), c.stays_open);
    EXPECT_EQ(store.tracking_forced(), c.stays_open) << "forced is cleared unless the session is left alone";
  }
}

TEST_F(CaptureTest, FocusAndBreakSessionsIgnoreActivity) {
  ASSERT_TRUE(store.open_segment("Focus", "Writing", "focus", std::string("Writing"), 0, std::nullopt,
                                 std::nullopt, std::nullopt));
  EXPECT_FALSE(*tick(app("Editor"), 0, 1000));
  EXPECT_FALSE(*tick(app("Mail"), 0, 30000));
  EXPECT_FALSE(*tick(app("Mail"), 400000, 500000)) << "idleness does not end a focus session";
  EXPECT_EQ(store.current()->kind, "focus");
  EXPECT_FALSE(store.pending_sample());
}

}  // namespace
}  // namespace activity
