#include "ai/worker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ai/calibration.h"
#include "ai/classify_jobs.h"
#include "ai/commands.h"
#include "ai/testing/fake_sidecar.h"
#include "ai/testing/worker_fixture.h"
#include "projects/rules.h"
#include "util/fnv.h"

namespace ai::worker {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing_support::add_entry;
using testing_support::add_segment;
using testing_support::EntryRow;
using testing_support::kWallNow;
using testing_support::reply_with;
using testing_support::SegmentRow;
using testing_support::WorkerFixture;
using testing_support::write_fake_sidecar;

constexpr std::int64_t kMinute = 60'000;

std::string first_category(WorkerFixture& f) {
  return f.with_db([](db::Connection& c) {
    return *c.query_value<std::string>("SELECT id FROM categories ORDER BY sort LIMIT 1");
  });
}

SegmentRow segment_row(std::string app, std::string title, std::int64_t start, std::int64_t end,
                       std::string entry) {
  SegmentRow s;
  s.app = std::move(app);
  s.title = std::move(title);
  s.started_at = start;
  s.ended_at = end;
  s.entry_id = std::move(entry);
  return s;
}

// A finished entry of ten minutes in `app`, queued for classification.
void add_block(WorkerFixture& f, const std::string& id, const std::string& app, std::int64_t start,
               const std::string& status = "pending") {
  f.with_db([&](db::Connection& c) {
    add_entry(c, testing_support::entry_row(id, start, start + 10 * kMinute, status));
    add_segment(c, segment_row(app, "notes.txt", start, start + 10 * kMinute, id));
    if (status != "approved") {
      EXPECT_TRUE(store::enqueue_job(c, id, store::JobKind::Classify, f.wall));
    }
  });
}

template <class T>
T scalar(WorkerFixture& f, const std::string& sql) {
  return f.with_db([&](db::Connection& c) {
    auto v = c.query_value<T>(sql);
    EXPECT_TRUE(v) << v.error() << " in " << sql;
    return v.value_or(T{});
  });
}

TEST(AiWorker, StatusFollowsTheSidecarThatIsThere) {
  testing_support::TempDir dir;
  std::string v2 = testing_support::kFakeCapabilities;
  v2.replace(v2.find("\"version\":\"1\""), 13, "\"version\":\"2\"");
  const fs::path wrong_protocol = write_fake_sidecar(dir.path() / "v2", {}, v2);
  struct Case {
    const char* name;
    std::optional<fs::path> sidecar;
    std::string engine, llm, sidecar_word;
    std::optional<std::string> last_error;
  };
  const Case cases[] = {
      {"no sidecar program", std::nullopt, "rules", "unsupportedOS", "unavailable", std::nullopt},
      {"the real sidecar", fs::path(HOURLARK_ML_PATH), "fallback", "unsupportedOS", "running", std::nullopt},
      {"a sidecar of protocol 2", wrong_protocol, "rules", "unknown", "unavailable",
       "sidecar speaks protocol 2, expected 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    auto w = f.worker(c.sidecar);
    w->start();
    const AiStatus s = f.runtime().status_snapshot();
    EXPECT_EQ(s.engine, c.engine);
    EXPECT_EQ(s.llm, c.llm);
    EXPECT_EQ(s.sidecar, c.sidecar_word);
    EXPECT_EQ(s.last_error, c.last_error);
    auto reply = commands::ai_status(f.runtime());
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["engine"], c.engine);
  }
}

// An idle sidecar is stopped after ten minutes; the half-hourly engine check
// starts it again only when its answer could be different.
TEST(AiWorker, ThePeriodicEngineCheckLeavesAStoppedSidecarAloneWhenNothingCanChange) {
  const struct {
    const char* llm;
    const char* sidecar_after_check;
  } cases[] = {
      {"unsupportedOS", "stopped"},
      {"modelNotReady", "running"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.llm);
    testing_support::TempDir dir;
    std::string caps = testing_support::kFakeCapabilities;
    caps.replace(caps.find("unsupportedOS"), 13, c.llm);
    WorkerFixture f;
    auto w = f.worker(write_fake_sidecar(dir.path() / "sidecar", {}, caps));
    w->start();
    EXPECT_EQ(f.runtime().status_snapshot().sidecar, "running");
    f.mono += 601s;
    w->pass();
    EXPECT_EQ(f.runtime().status_snapshot().sidecar, "stopped");
    f.mono += 1800s;
    w->pass();
    EXPECT_EQ(f.runtime().status_snapshot().sidecar, c.sidecar_after_check);
  }
}

TEST(AiWorker, ARuleMatchedBlockIsApprovedByTheRule) {
  WorkerFixture f;
  const std::string category = first_category(f);
  f.with_db([&](db::Connection& c) {
    EXPECT_TRUE(projects::insert_rule(c, "app", "Editor", category, std::nullopt, true, "manual", 1));
  });
  add_block(f, "e1", "Editor", kWallNow - 20 * kMinute);
  auto w = f.worker();
  w->run_due_jobs();

  EXPECT_EQ(
      scalar<std::string>(f, "SELECT status || '/' || approved_by || '/' || category_id FROM time_entries"),
      "approved/rule/" + category);
  EXPECT_EQ(scalar<std::string>(f, "SELECT outcome || '/' || engine || '/' || tier FROM suggestions"),
            "auto/rules/rule");
  EXPECT_EQ(scalar<std::string>(
                f,
                "SELECT group_concat(kind || ':' || actor || ':' || IFNULL(payload, '-'), ' ') FROM "
                "(SELECT * FROM entry_events ORDER BY id)"),
            "suggested:rule:{\"category\":1.0} auto_approved:rule:-");
  EXPECT_EQ(scalar<std::string>(f, "SELECT state FROM classify_jobs"), "done");
  EXPECT_EQ(scalar<std::string>(f, "SELECT model_version FROM suggestions"), "rules-only cal:none");
  const auto ready = f.payloads("suggestion-ready");
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(json::dump(ready[0]), R"({"entryId":"e1"})");
}

TEST(AiWorker, WithoutAnyVoteNothingIsSuggestedAndTheEntryIsPending) {
  WorkerFixture f;
  add_block(f, "e1", "Unknown App", kWallNow - 20 * kMinute);
  auto w = f.worker();
  w->run_due_jobs();
  EXPECT_EQ(scalar<std::string>(f, "SELECT status FROM time_entries"), "pending");
  EXPECT_EQ(scalar<std::int64_t>(f, "SELECT COUNT(*) FROM suggestions"), 0);
  EXPECT_EQ(scalar<std::int64_t>(f, "SELECT COUNT(*) FROM entry_events"), 0);
}

TEST(AiWorker, AnApprovedEntryIsEmbeddedOnceForUnchangedActivity) {
  WorkerFixture f;
  testing_support::TempDir dir;
  const std::string calls = dir.file("embed-calls");
  const auto exe =
      write_fake_sidecar(dir.path() / "embedder",
                         {{"embed", "echo x >> " + calls + "; " + reply_with(R"({"vectors":[[0.6,0.8]]})")}});
  add_block(f, "e1", "Editor", kWallNow - 20 * kMinute, "approved");
  auto w = f.worker(exe);
  ASSERT_TRUE(w->embed_job("e1"));
  ASSERT_TRUE(w->embed_job("e1"));
  std::ifstream in(calls);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) ++count;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(scalar<std::int64_t>(f, "SELECT length(vec) FROM entry_embeddings WHERE entry_id = 'e1'"), 8);
  EXPECT_EQ(scalar<std::string>(f, "SELECT model FROM entry_embeddings"), "nlembedding-en-r1");

  // Another title changes the app lines: the stored vector is replaced.
  f.with_db([&](db::Connection& c) {
    add_segment(c, segment_row("Browser", "", kWallNow - 15 * kMinute, kWallNow - 14 * kMinute, "e1"));
  });
  ASSERT_TRUE(w->embed_job("e1"));
  in = std::ifstream(calls);
  count = 0;
  while (std::getline(in, line)) ++count;
  EXPECT_EQ(count, 2);
}

// Three approved "Editor" blocks of `category`, the neighbours of a new one.
void add_approved_neighbours(WorkerFixture& f, const std::string& category) {
  for (int i = 0; i < 3; ++i) {
    add_block(f, "a" + std::to_string(i), "Editor", kWallNow - (100 - i * 10) * kMinute, "approved");
    f.with_db([&](db::Connection& c) {
      EXPECT_TRUE(c.execute("UPDATE time_entries SET category_id = ?1", category));
    });
  }
}

// Embeds the neighbours through the real sidecar, then classifies a new
// "Editor" block "new".
void classify_new_block(WorkerFixture& f) {
  auto w = f.worker(fs::path(HOURLARK_ML_PATH));
  w->start();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w->embed_job("a" + std::to_string(i)));
  add_block(f, "new", "Editor", kWallNow - 20 * kMinute);
  w->run_due_jobs();
}

TEST(AiWorker, TheRealSidecarEmbedsAndNeighboursVote) {
  WorkerFixture f;
  const std::string category = first_category(f);
  add_approved_neighbours(f, category);
  classify_new_block(f);
  EXPECT_EQ(
      scalar<std::string>(f, "SELECT engine || '/' || value_id FROM suggestions WHERE entry_id = 'new'"),
      "fallback/" + category);
  EXPECT_EQ(scalar<std::string>(f, "SELECT rationale FROM suggestions WHERE entry_id = 'new'"),
            "100% of this block was in Editor \u00b7 3 of your 3 most similar entries were " +
                scalar<std::string>(f, "SELECT name FROM categories ORDER BY sort LIMIT 1"));
  // No curve yet: confidence stays at most 0.9, so nothing is approved.
  EXPECT_EQ(scalar<std::string>(f, "SELECT status FROM time_entries WHERE id = 'new'"), "pending");
}

// What the user sees and what auto-approval compares with the threshold is
// the calibrated confidence: a curve can lift a model's score past the
// threshold or hold a high raw score back, while a rule decides at full
// confidence whatever the curve says. Three identical approved neighbours
// give the raw score 3 / (1 + 3).
TEST(AiWorker, TheCalibratedConfidenceDecidesAutoApproval) {
  using calibration::Calibrator;
  struct Case {
    const char* name;
    std::optional<Calibrator> curve;
    int percent;
    bool rule;
    std::string want;  // status/approved_by/category filled
    double confidence, raw;
  };
  const Case cases[] = {
      {"no curve: at most 0.9", std::nullopt, 95, false, "pending/-/1", 0.75, 0.75},
      {"a curve lifting it past 95 %", Calibrator{{0.5}, {0.97}, 50}, 95, false, "approved/auto/1", 0.97,
       0.75},
      {"raw above 70 %, calibrated below it", Calibrator{{0.5}, {0.55}, 50}, 70, false, "pending/-/0", 0.55,
       0.75},
      {"a rule, whatever the curve", Calibrator{{0.5}, {0.1}, 50}, 95, true, "approved/rule/1", 1.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    const std::string category = first_category(f);
    add_approved_neighbours(f, category);
    f.with_db([&](db::Connection& conn) {
      if (c.curve) {
        EXPECT_TRUE(store::save_calibrator(conn, *c.curve, f.wall));
      }
      if (c.rule) {
        EXPECT_TRUE(projects::insert_rule(conn, "app", "Editor", category, std::nullopt, true, "manual", 1));
      }
    });
    {
      auto file = f.state().settings_file.lock(kLockPoisoned);
      settings::Settings s = (*file)->current();
      s.autoAcceptPercent = static_cast<std::uint8_t>(c.percent);
      ASSERT_TRUE((*file)->save(s));
    }
    classify_new_block(f);

    EXPECT_EQ(
        scalar<std::string>(f,
                            "SELECT status || '/' || IFNULL(approved_by, '-') || '/' || (category_id IS "
                            "NOT NULL) FROM time_entries WHERE id = 'new'"),
        c.want);
    EXPECT_NEAR(scalar<double>(f, "SELECT confidence FROM suggestions WHERE entry_id = 'new'"), c.confidence,
                1e-6);
    EXPECT_NEAR(scalar<double>(f, "SELECT raw_confidence FROM suggestions WHERE entry_id = 'new'"), c.raw,
                1e-6);
  }
}

TEST(AiWorker, ASilentLanguageModelTimesOutAndTheSidecarBacksOff) {
  WorkerFixture f;
  f.second_ms = 2;
  testing_support::TempDir dir;
  std::string caps = testing_support::kFakeCapabilities;
  caps.replace(caps.find("unsupportedOS"), 13, "available");
  const auto exe = write_fake_sidecar(dir.path() / "silent",
                                      {{"embed", reply_with(R"({"vectors":[]})")}, {"classify", ":"}}, caps);
  add_block(f, "e1", "Editor", kWallNow - 20 * kMinute);
  auto w = f.worker(exe);
  w->start();
  EXPECT_EQ(f.runtime().status_snapshot().engine, "full");
  ASSERT_TRUE(w->classify_job("e1"));
  EXPECT_EQ(f.runtime().status_snapshot().last_error, "classify timed out after 90s");
  EXPECT_FALSE(w->sidecar().running());
  EXPECT_EQ(w->sidecar().failures(), 1u);
  auto early = w->sidecar().ensure_running();
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "the ML sidecar is restarting after a failure");
  f.mono += 10s;
  EXPECT_TRUE(w->sidecar().ensure_running());
}

TEST(AiWorker, ASidecarKilledMidCallLeavesTheJobQueuedForRetry) {
  WorkerFixture f;
  testing_support::TempDir dir;
  const auto exe = write_fake_sidecar(dir.path() / "dying", {{"embed", "kill -9 $$"}});
  add_block(f, "e1", "Editor", kWallNow - 20 * kMinute, "approved");
  f.with_db(
      [&](db::Connection& c) { EXPECT_TRUE(store::enqueue_job(c, "e1", store::JobKind::Embed, f.wall)); });
  auto w = f.worker(exe);
  w->run_due_jobs();
  EXPECT_EQ(
      scalar<std::string>(f, "SELECT state || '/' || attempts || '/' || last_error || '/' || (next_at - " +
                                 std::to_string(kWallNow) + ") FROM classify_jobs"),
      "queued/1/the sidecar exited during embed/60000");
  EXPECT_EQ(f.runtime().status_snapshot().last_error, "the sidecar exited during embed");
  EXPECT_FALSE(w->sidecar().running());
}

TEST(AiWorker, AJobFailingThreeTimesIsGivenUp) {
  WorkerFixture f;
  add_block(f, "e1", "Editor", kWallNow - 20 * kMinute);
  // No categories left: every try fails.
  f.with_db([](db::Connection& c) { EXPECT_TRUE(c.execute("UPDATE categories SET archived = 1")); });
  auto w = f.worker();
  const std::int64_t waits[] = {60'000, 120'000};
  for (std::int64_t wait : waits) {
    w->run_due_jobs();
    EXPECT_EQ(scalar<std::string>(f, "SELECT state FROM classify_jobs"), "queued");
    EXPECT_EQ(scalar<std::int64_t>(f, "SELECT next_at FROM classify_jobs") - f.wall, wait);
    f.wall += wait;
  }
  f.clear_events();
  w->run_due_jobs();
  EXPECT_EQ(scalar<std::string>(f, "SELECT state || '/' || attempts || '/' || last_error FROM classify_jobs"),
            "failed/3/there are no categories to suggest");
  EXPECT_EQ(scalar<std::string>(f, "SELECT status FROM time_entries"), "pending");
  const auto names = f.event_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "entries-changed"), names.end());
  EXPECT_EQ(f.payloads("suggestion-ready").size(), 1u);
}

TEST(AiWorker, JobsLeftRunningByACrashAreQueuedAtStart) {
  WorkerFixture f;
  add_block(f, "e1", "Editor", kWallNow - 20 * kMinute);
  f.with_db([](db::Connection& c) { EXPECT_TRUE(c.execute("UPDATE classify_jobs SET state = 'running'")); });
  auto w = f.worker();
  w->start();
  EXPECT_EQ(scalar<std::string>(f, "SELECT state FROM classify_jobs"), "queued");
}

TEST(AiWorker, AJobThatCannotBeMarkedRunningWaitsInsteadOfSpinning) {
  WorkerFixture f;
  add_block(f, "e1", "Editor", kWallNow - 20 * kMinute);
  f.with_db([](db::Connection& c) {
    EXPECT_TRUE(
        c.exec("CREATE TRIGGER refuse_running BEFORE UPDATE OF state ON classify_jobs "
               "WHEN NEW.state = 'running' BEGIN SELECT RAISE(ABORT, 'disk is busy'); END;"));
  });
  auto w = f.worker();
  w->start();
  EXPECT_FALSE(w->pass());
  EXPECT_EQ(scalar<std::string>(f, "SELECT state FROM classify_jobs"), "queued");
}

// A commit under the store lock that had to copy a long log back kept the
// capture tick waiting for as long as the disk took; the worker copies it
// first, on its own connection.
TEST(AiWorker, AlongLogIsCopiedBackByTheWorkerBeforeAStoreCommitMustDoIt) {
  WorkerFixture f;
  auto w = f.worker();
  const std::string path = f.db_path();
  f.with_db([](db::Connection& c) {
    EXPECT_TRUE(c.exec("CREATE TABLE filler (b); PRAGMA wal_checkpoint(TRUNCATE);"));
  });
  const auto before = fs::file_size(path);
  f.with_db(
      [](db::Connection& c) { EXPECT_TRUE(c.exec("INSERT INTO filler VALUES (zeroblob(100 * 4096))")); });
  w->checkpoint_log();
  EXPECT_EQ(fs::file_size(path), before) << "a short log is left alone";

  f.with_db(
      [](db::Connection& c) { EXPECT_TRUE(c.exec("INSERT INTO filler VALUES (zeroblob(750 * 4096))")); });
  EXPECT_EQ(fs::file_size(path), before) << "not yet long enough for the store's own checkpoint";
  w->pass();
  EXPECT_GT(fs::file_size(path), before + 800 * 4096) << "both inserts are in the database file";
}

TEST(AiWorker, TwoWakesBeforeTheWaitEndItAtOnce) {
  AiRuntime runtime;
  runtime.wake();
  runtime.wake();
  const auto start = std::chrono::steady_clock::now();
  runtime.wait(30s, {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace ai::worker
