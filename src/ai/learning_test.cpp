/*
 * Checks retraining from the request to the stored model, by running an AiWorker against the
 * fixture's database and ml folder. Training is done by the real sidecar or by a shell script with
 * fixed answers, depending on whether a test needs a real model or a known score. The clock and
 * the machine's state are plain values set by the test, so the waiting rules can be checked
 * without waiting. Results are read from the status, the model_artifacts rows and the folders on
 * disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ai/commands.h"
#include "ai/embeddings.h"
#include "ai/testing/fake_sidecar.h"
#include "ai/testing/worker_fixture.h"
#include "ai/worker.h"

namespace ai::worker {
namespace {

namespace fs = std::filesystem;
using testing_support::kWallNow;
using testing_support::WorkerFixture;
using testing_support::write_fake_sidecar;

// `n` approved entries with embeddings; held-out rows are all of the first
// category, the others alternate between the first two.
std::vector<std::string> add_labelled(WorkerFixture& f, int n) {
  return f.with_db([&](db::Connection& c) {
    std::vector<std::string> cats;
    auto st = c.query("SELECT id FROM categories ORDER BY sort LIMIT 2");
    while (*st->step()) cats.push_back(st->get_text(0));
    for (int i = 0; i < n; ++i) {
      // The split into training and held-out rows depends on the id, so fixed ids give the same
      // split in each run.
      const std::string id = "entry-" + std::to_string(i);
      const std::string& cat = store::held_out(id) ? cats[0] : cats[i % 2];
      // Entry i starts i + 1 hours before kWallNow and lasts ten minutes, so the entries don't
      // overlap.
      testing_support::add_entry(
          c, testing_support::entry_row(id, kWallNow - (i + 1) * 3'600'000,
                                        kWallNow - (i + 1) * 3'600'000 + 600'000, "approved", cat));
      const std::vector<float> v{1, static_cast<float>(i)};
      // Odd rows get the editor text and even rows the browser text. Outside the holdout this
      // matches the alternating category, which gives the trainer a pattern to learn.
      EXPECT_TRUE(
          c.execute("INSERT INTO entry_embeddings (entry_id, vec, text_hash, features, model, created_at) "
                    "VALUES (?1, ?2, 'h', ?3, 'm', 1)",
                    id, store::encode_vector(v), (i % 2 ? "Editor 100%" : "Browser 100% example.com")));
    }
    return cats;
  });
}

// A failed query marks the test as failed and gives a default value, so the remaining checks still
// run.
template <class T>
T scalar(WorkerFixture& f, const std::string& sql) {
  return f.with_db([&](db::Connection& c) {
    auto v = c.query_value<T>(sql);
    EXPECT_TRUE(v) << v.error() << " in " << sql;
    return v.value_or(T{});
  });
}

// A folder that can't be opened also answers true, so the result means something only once the ml
// folder exists.
bool no_training_file(const fs::path& ml) {
  std::error_code ec;
  for (fs::directory_iterator it(ml, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().ends_with("-train.jsonl")) return false;
  return true;
}

// Follows a request through the command: ai_retrain only queues it, and the test then plays the
// worker's loop by passing the flag to retrain itself.
TEST(Retraining, RecordsTheRealSidecarsModelAndLeavesNoTrainingFile) {
  WorkerFixture f;
  // 24 rows pass the minimum of 20. None is given a project, so they all share the label "none"
  // and the project model is refused for having one label.
  add_labelled(f, 24);
  auto w = f.worker(fs::path(HOURLARK_ML_PATH));
  ASSERT_TRUE(commands::ai_retrain(f.runtime()));
  EXPECT_EQ(f.runtime().status_snapshot().retrain, "queued");
  // The exchange reads and clears the flag in one step, so a request is served once.
  w->retrain(f.runtime().retrain_requested.exchange(false));

  const AiStatus s = f.runtime().status_snapshot();
  EXPECT_EQ(s.retrain, "idle");
  ASSERT_TRUE(s.retrain_note);
  // The score comes from a real training, so only the text around it is compared.
  EXPECT_TRUE(s.retrain_note->starts_with("Category model updated (")) << *s.retrain_note;
  EXPECT_TRUE(s.retrain_note->ends_with(
      " \u00b7 Project model: needs reviewed entries in at least two projects (No project counts as one)"))
      << *s.retrain_note;
  EXPECT_TRUE(s.personal_model);
  const std::string path =
      scalar<std::string>(f, "SELECT path FROM model_artifacts WHERE kind = 'category' AND active = 1");
  EXPECT_EQ(fs::path(path).parent_path(), f.ml_dir());
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_GT(scalar<std::int64_t>(f, "SELECT n_examples FROM model_artifacts WHERE kind = 'category'"), 0);
  EXPECT_TRUE(no_training_file(f.ml_dir()));

  // The model now votes on new blocks through the sidecar.
  auto p = w->personal_predict("category", "Editor 100%");
  // personal_predict gives no value when no model can answer, so this shows that the recorded
  // folder can be loaded.
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->empty());
}

// Covers both ways a model folder is removed: by losing the comparison and by a reset.
TEST(Retraining, AWorseModelIsDiscardedAndAFolderOutsideMlIsNeverTouched) {
  WorkerFixture f;
  const auto cats = add_labelled(f, 30);
  testing_support::TempDir dir;
  // Trains a "model" that scores 0.5; every prediction picks the first
  // category, which is every held-out row's label: the current model scores 1.
  const std::string hypotheses = [&] {
    std::string list;
    // At most 30 rows can be held out, so 40 answers cover the whole holdout.
    for (int i = 0; i < 40; ++i) list += std::string(i ? "," : "") + "{\"" + cats[0] + "\":0.9}";
    return list;
  }();
  // The script cuts the "out" path from the request line, creates that folder as a trainer would,
  // and reports it with a score below the current model's.
  const auto exe = write_fake_sidecar(
      dir.path() / "trainer",
      {{"train",
        "out=$(printf '%s' \"$line\" | sed 's/.*\"out\":\"\\([^\"]*\\)\".*/\\1/'); mkdir \"$out\"; "
        "printf '{\"id\":%s,\"r\":{\"path\":\"%s\",\"trainExamples\":24,\"holdoutAccuracy\":0.5}}\\n' "
        "\"$id\" \"$out\""},
       {"personal_predict", testing_support::reply_with("{\"hypotheses\":[" + hypotheses + "]}")}});
  const fs::path current = f.ml_dir() / "category-current.mlmodelc";
  fs::create_directories(current);
  // Makes the folder above the active model that the new one has to beat.
  f.with_db([&](db::Connection& c) {
    EXPECT_TRUE(
        c.execute("INSERT INTO model_artifacts (id, kind, path, trained_at, n_examples, active) "
                  "VALUES ('old', 'category', ?1, 1, 20, 1)",
                  current.string()));
  });
  auto w = f.worker(exe);
  w->retrain(true);
  const AiStatus s = f.runtime().status_snapshot();
  ASSERT_TRUE(s.retrain_note);
  // The project model's note follows this text, so only the start is compared.
  EXPECT_TRUE(s.retrain_note->starts_with(
      "Kept the current category model: the new one scored 50% vs 100% on the holdout"))
      << *s.retrain_note;
  EXPECT_TRUE(fs::is_directory(current));
  EXPECT_EQ(scalar<std::string>(f, "SELECT id FROM model_artifacts WHERE kind = 'category' AND active = 1"),
            "old");
  // The rejected model keeps its row, marked inactive, while its folder is gone.
  const std::string discarded =
      scalar<std::string>(f, "SELECT path FROM model_artifacts WHERE kind = 'category' AND active = 0");
  EXPECT_FALSE(fs::exists(discarded));
  EXPECT_TRUE(no_training_file(f.ml_dir()));

  // A stored path outside the ml folder survives a reset; ours go.
  const fs::path outside = f.root().path() / "elsewhere" / "category-x.mlmodelc";
  fs::create_directories(outside);
  // Added only after the retraining, so the reset is the one step that could touch this folder.
  f.with_db([&](db::Connection& c) {
    EXPECT_TRUE(
        c.execute("INSERT INTO model_artifacts (id, kind, path, trained_at, n_examples, active) "
                  "VALUES ('outside', 'project', ?1, 2, 20, 1)",
                  outside.string()));
  });
  auto reply = commands::ai_reset_learned(f.state(), f.runtime(), f.ml_dir(), 30, kWallNow);
  ASSERT_TRUE(reply) << reply.error();
  // The metrics answer for the 30 days that were asked for.
  EXPECT_EQ((*reply)["days"], 30);
  EXPECT_TRUE(fs::is_directory(outside));
  // This folder survived the comparison, but it lies directly in the ml folder and its row was
  // still stored, so the reset removes it.
  EXPECT_FALSE(fs::exists(current));
  EXPECT_EQ(scalar<std::int64_t>(f, "SELECT COUNT(*) FROM model_artifacts"), 0);
  EXPECT_EQ(scalar<std::int64_t>(f, "SELECT COUNT(*) FROM entry_embeddings"), 0);
  // The key is written out here, so renaming the constant's value would fail the test.
  EXPECT_EQ(scalar<std::string>(f, "SELECT value FROM settings WHERE key = 'ai_learning_reset_at'"),
            std::to_string(kWallNow));
  EXPECT_EQ((*reply)["learningSince"], kWallNow);
  EXPECT_FALSE(f.runtime().status_snapshot().personal_model);
}

// Goes through the loss of both models in order: nothing due, folders deleted, retired once,
// waiting for idle time, trained again.
TEST(Retraining, AModelFolderThatVanishedIsRetiredWithOneLineAndRetrainedWhenDue) {
  WorkerFixture f;
  const auto cats = add_labelled(f, 24);
  testing_support::TempDir dir;
  // This trainer reports no accuracy, so the new model becomes active without a comparison and its
  // note carries no percentage.
  const auto exe = write_fake_sidecar(
      dir.path() / "sidecar",
      {{"train",
        "out=$(printf '%s' \"$line\" | sed 's/.*\"out\":\"\\([^\"]*\\)\".*/\\1/'); mkdir \"$out\"; "
        "printf '{\"id\":%s,\"r\":{\"path\":\"%s\",\"trainExamples\":24}}\\n' \"$id\" \"$out\""},
       {"personal_predict", testing_support::reply_with("{\"hypotheses\":[{\"" + cats[0] + "\":0.9}]}")}});
  // Both models were trained just now, so only their loss can make a retraining due.
  std::vector<fs::path> folders;
  // The embeddings were created at time 1, long before this training time, so they don't count as
  // new labels.
  for (std::string kind : {"category", "project"}) {
    folders.push_back(f.ml_dir() / (kind + "-old.mlmodelc"));
    fs::create_directories(folders.back());
    f.with_db([&](db::Connection& c) {
      EXPECT_TRUE(
          c.execute("INSERT INTO model_artifacts (id, kind, path, trained_at, n_examples, active) "
                    "VALUES (?1, ?2, ?3, ?4, 24, 1)",
                    "old-" + kind, kind, folders.back().string(), kWallNow));
    });
  }
  std::optional<std::int64_t> idle = 1000;
  // Captures the variable by reference, so changing `idle` later takes effect in the worker that
  // already exists.
  f.machine.idle_ms = [&] { return idle; };
  auto w = f.worker(exe);
  w->refresh_status_counts();
  ASSERT_TRUE(f.runtime().status_snapshot().personal_model);
  ASSERT_TRUE(w->personal_predict("category", "Editor 100%"));
  w->retrain(false);
  // With nothing due, retrain returns before it looks at the machine, so a busy computer leaves no
  // note.
  EXPECT_FALSE(f.runtime().status_snapshot().retrain_note);

  for (const auto& folder : folders) fs::remove_all(folder);
  ::testing::internal::CaptureStderr();
  // The first prediction retires both kinds together. The second round must find no active model
  // and print nothing, which leaves one line in all.
  for (int block = 0; block < 2; ++block) {
    EXPECT_FALSE(w->personal_predict("category", "Editor 100%"));
    EXPECT_FALSE(w->personal_predict("project", "Editor 100%"));
    w->refresh_status_counts();
  }
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_NE(printed.find("the model folder is gone"), std::string::npos) << printed;

  AiStatus s = f.runtime().status_snapshot();
  EXPECT_FALSE(s.personal_model);
  EXPECT_EQ(s.retrain_note,
            "Category model and project model are gone from this computer; they are trained again when due");
  EXPECT_EQ(scalar<std::int64_t>(f, "SELECT COUNT(*) FROM model_artifacts WHERE active = 1"), 0);

  // Due at once, and still waiting for an idle computer...
  w->retrain(false);
  // The clock hasn't moved since the first check. This note appears only because retiring the
  // models cleared the time of that check.
  EXPECT_EQ(f.runtime().status_snapshot().retrain_note,
            "Category model and project model are gone from this computer; they are trained again when due"
            " \u00b7 Retrain due, waiting for this computer to be idle");
  // ...then trained at the next check once it is.
  idle = 600'000;
  // Eleven minutes are more than the ten between automatic checks, and 600,000 ms of idle time are
  // more than the 300,000 required.
  f.mono += std::chrono::minutes(11);
  w->retrain(false);
  s = f.runtime().status_snapshot();
  ASSERT_TRUE(s.retrain_note);
  EXPECT_TRUE(s.retrain_note->starts_with("Category model updated")) << *s.retrain_note;
  EXPECT_TRUE(s.personal_model);
  const std::string path =
      scalar<std::string>(f, "SELECT path FROM model_artifacts WHERE kind = 'category' AND active = 1");
  EXPECT_TRUE(fs::is_directory(path));
}

// A worker made without a path has no executable. The request must still end in "idle" with a
// reason for the user.
TEST(Retraining, WithoutTheSidecarARequestSaysSo) {
  WorkerFixture f;
  auto w = f.worker();
  w->retrain(true);
  const AiStatus s = f.runtime().status_snapshot();
  EXPECT_EQ(s.retrain, "idle");
  EXPECT_EQ(s.retrain_note, "On-device ML isn't available in this build");
}

// Each case has its own fixture with enough rows and a working sidecar, so only the machine's
// state can hold the training back.
TEST(Retraining, AnAutomaticRunWaitsForAnIdleComputerOnPower) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> idle;
    bool battery;
    std::string note;
  };
  // The battery case is idle for long enough, so its note can come only from the battery. An
  // unknown idle time must act like a busy computer.
  const Case cases[] = {
      {"busy", 1000, false, "Retrain due, waiting for this computer to be idle"},
      {"idle unknown", std::nullopt, false, "Retrain due, waiting for this computer to be idle"},
      {"on battery", 600'000, true, "Retrain due, waiting for this computer to be on power"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    add_labelled(f, 20);
    f.machine.idle_ms = [&] { return c.idle; };
    f.machine.on_battery = [&] { return c.battery; };
    auto w = f.worker(fs::path(HOURLARK_ML_PATH));
    w->retrain(false);
    EXPECT_EQ(f.runtime().status_snapshot().retrain_note, c.note);
    // No row at all, not even an inactive one, shows that no model was recorded.
    EXPECT_EQ(scalar<std::int64_t>(f, "SELECT COUNT(*) FROM model_artifacts"), 0);
  }
}

}  // namespace
}  // namespace ai::worker
