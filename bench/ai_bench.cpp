// The suggestion worker's speed: one pass of due jobs against a sidecar that
// answers at once, the neighbour vote over 5,000 stored embeddings, the
// metrics and energy summary over a year, and classifying the last 30 days
// of the one-year database while a capture tick takes the store lock every
// 100 ms (its longest wait is reported as `tick_wait_max_ms`, goal < 20 ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "activity/clock.h"
#include "ai/classify_jobs.h"
#include "ai/embeddings.h"
#include "ai/energy_summary.h"
#include "ai/metrics.h"
#include "ai/suggestion_builder.h"
#include "ai/worker.h"
#include "one_year_db.h"
#include "state/app_state.h"

namespace {

namespace fs = std::filesystem;

struct TempTree {
  fs::path path;
  TempTree() {
    std::string tmpl = (fs::temp_directory_path() / "hourlark-ai-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path = tmpl;
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A sidecar that answers every request at once: capabilities, and a fixed
// two-value vector for each embedding.
fs::path zero_latency_sidecar(const fs::path& dir) {
  const fs::path path = dir / "fast-sidecar";
  std::ofstream(path)
      << "#!/bin/sh\n"
         "while IFS= read -r line; do\n"
         "  id=${line#\\{\\\"id\\\":}; id=${id%%,*}\n"
         "  case \"$line\" in\n"
         "    *'\"m\":\"capabilities\"'*) printf '{\"id\":%s,\"r\":{\"llm\":\"unsupportedOS\",\"embed\":true,"
         "\"embedDimension\":2,\"embedRevision\":1,\"personal\":true,\"os\":\"bench\",\"version\":\"1\"}}\\n'"
         " \"$id\" ;;\n"
         "    *) printf '{\"id\":%s,\"r\":{\"vectors\":[[0.6,0.8]]}}\\n' \"$id\" ;;\n"
         "  esac\n"
         "done\n";
  ::chmod(path.c_str(), 0700);
  return path;
}

struct Program {
  TempTree tree;
  std::unique_ptr<AppState> state;
  ai::AiRuntime runtime;

  explicit Program(const std::optional<std::string>& source_db = std::nullopt) {
    setenv("XDG_CONFIG_HOME", (tree.path / "config").c_str(), 1);
    fs::create_directories(tree.path / "data");
    if (source_db) fs::copy_file(*source_db, tree.path / "data" / "activity.db");
    auto s = AppState::open(tree.path / "data");
    if (!s) {
      std::fprintf(stderr, "%s\n", s.error().c_str());
      std::abort();
    }
    state = std::move(*s);
  }

  std::unique_ptr<ai::worker::AiWorker> worker(std::optional<fs::path> sidecar, std::int64_t now) {
    ai::worker::WorkerConfig config;
    config.db_path = (tree.path / "data" / "activity.db").string();
    config.ml_dir = tree.path / "data" / "ml";
    config.sidecar.executable = std::move(sidecar);
    config.now_ms = [now] { return now; };
    ai::worker::WorkerHost host{*state, runtime, {}};
    return std::move(*ai::worker::AiWorker::open(host, std::move(config)));
  }
};

void BM_WorkerJobs1000(benchmark::State& bench) {
  for (auto _ : bench) {
    bench.PauseTiming();
    Program p;
    const std::int64_t now = 1'796'119'200'000;
    {
      auto store = p.state->store.lock_ignoring_poison();
      auto& c = store->connection;
      (void)c.exec("BEGIN");
      for (int i = 0; i < 1000; ++i) {
        const std::string id = "e" + std::to_string(i);
        const std::int64_t start = now - (i + 1) * 700'000;
        (void)c.execute(
            "INSERT INTO time_entries (id, started_at, ended_at, description, status, source, billable, "
            "created_at, updated_at, description_origin) VALUES (?1, ?2, ?3, '', 'pending', 'auto', 0, 1, 1, "
            "'template')",
            id, start, start + 600'000);
        (void)c.execute(
            "INSERT INTO segments (app, title, kind, started_at, ended_at, entry_id) "
            "VALUES (?1, 'file.txt', 'activity', ?2, ?3, ?4)",
            i % 2 ? "Editor" : "Browser", start, start + 600'000, id);
        (void)ai::store::enqueue_job(c, id, ai::store::JobKind::Classify, now);
      }
      (void)c.exec("COMMIT");
    }
    auto w = p.worker(zero_latency_sidecar(p.tree.path), now);
    w->start();
    bench.ResumeTiming();
    for (int pass = 0; pass < 200; ++pass) {
      auto due = ai::store::next_due_job(w->connection(), now);
      if (!due || !*due) break;
      w->run_due_jobs();
    }
  }
}
BENCHMARK(BM_WorkerJobs1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KnnVote5000(benchmark::State& bench) {
  std::mt19937 rng(7);
  std::normal_distribution<float> n;
  std::vector<ai::store::KnnExample> examples(5000);
  for (std::size_t i = 0; i < examples.size(); ++i) {
    examples[i].vec.resize(256);
    for (float& v : examples[i].vec) v = n(rng);
    examples[i].category_id = "c" + std::to_string(i % 12);
  }
  std::vector<float> query = examples[17].vec;
  for (auto _ : bench) {
    auto matches = ai::store::nearest_neighbours(query, examples);
    std::vector<ai::store::NeighbourVote> votes;
    for (const auto& m : matches) votes.emplace_back(m.example->category_id, m.similarity);
    ai::store::SuggestionEvidence ev;
    ev.neighbours = std::move(votes);
    benchmark::DoNotOptimize(ai::store::build_suggestions(ev, {}));
  }
}
BENCHMARK(BM_KnnVote5000)->Unit(benchmark::kMicrosecond);

// The one-year database as the desktop program leaves it (with the
// metrics indexes and the energy roll-up, which only the program adds) or
// as kelo alone would, plus a sample every 15 s for a year. Built once.
struct YearWithEnergy {
  TempTree tree;
  std::string prepared, unprepared;
  std::int64_t now_ms = 0;

  YearWithEnergy() {
    now_ms = bench::one_year_db().now_ms;
    fs::create_directories(tree.path / "prepared");
    prepared = bench::copy_one_year_db((tree.path / "prepared").string());
    auto conn = db::Connection::open(prepared);
    (void)conn->exec("BEGIN");
    energy::EnergySample s;
    s.duration_ms = 15000;
    s.cpu_time_ms = 30;
    s.energy_nj = 90'000'000;
    s.power_watts = 0.006;
    s.impact_level = "low";
    for (std::int64_t at = now_ms - 365LL * 86'400'000; at < now_ms; at += 15'000) {
      s.sampled_at = at;
      s.ai_active = (at / 15'000) % 10 == 0;
      s.power_watts = s.ai_active ? 0.9 : 0.006 + static_cast<double>(at % 7) / 1000;
      (void)energy::insert_sample(*conn, s);
    }
    (void)conn->exec("COMMIT");
    (void)conn->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    *conn = db::Connection();
    fs::create_directories(tree.path / "unprepared");
    unprepared = (tree.path / "unprepared" / "activity.db").string();
    fs::copy_file(prepared, unprepared);
    conn = db::Connection::open(prepared);
    if (auto r = ai::metrics::ensure_metrics_indexes(*conn); !r) std::abort();
    if (auto r = energy::ensure_energy_rollup(*conn); !r) std::abort();
  }
};

const YearWithEnergy& year_with_energy() {
  static const YearWithEnergy year;
  return year;
}

// Arg 1: as the desktop program leaves the file; 2: the same with a category
// model trained a week ago, so that the labels approved since then are
// counted too; 0: without the program's indexes.
void BM_AiMetrics365(benchmark::State& bench) {
  const auto& year = year_with_energy();
  const bool trained = bench.range(0) == 2;
  const auto train = [&](bool add) {
    auto writer = db::Connection::open(year.prepared);
    if (!writer) std::abort();
    auto done = add ? writer->execute(R"sql(
        INSERT INTO model_artifacts (id, kind, path, trained_at, n_examples, holdout_acc, calibration, active)
        VALUES ('bench-model', 'category', '', ?1, 500, 0.8, NULL, 1))sql",
                                      year.now_ms - 7 * std::int64_t{86'400'000})
                    : writer->exec("DELETE FROM model_artifacts WHERE id = 'bench-model'");
    if (!done) std::abort();
  };
  if (trained) train(true);
  {
    // Opened as the program opens the connection the command runs on.
    auto conn = AppState::open_reader(bench.range(0) ? year.prepared : year.unprepared);
    if (!conn) std::abort();
    for (auto _ : bench) benchmark::DoNotOptimize(ai::metrics::load_metrics(*conn, 365, year.now_ms));
  }
  if (trained) train(false);
}
BENCHMARK(BM_AiMetrics365)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// Arg 1: from the daily roll-up; 0: every sample read.
void BM_EnergySummary365(benchmark::State& bench) {
  const auto& year = year_with_energy();
  auto conn = AppState::open_reader(bench.range(0) ? year.prepared : year.unprepared);
  if (!conn) std::abort();
  for (auto _ : bench)
    benchmark::DoNotOptimize(
        energy::compute_summary(*conn, 365, energy::PowerState{}, std::nullopt, year.now_ms));
}
BENCHMARK(BM_EnergySummary365)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Every pending block of the last 30 days classified by the worker's passes
// (with their rebuild of the recent entries, status counts and checkpoints)
// while a capture tick takes the store lock every 100 ms.
void BM_ClassifyLast30Days(benchmark::State& bench) {
  const auto& year = bench::one_year_db();
  for (auto _ : bench) {
    bench.PauseTiming();
    Program p(year.path);
    std::int64_t queued = 0;
    {
      auto store = p.state->store.lock_ignoring_poison();
      auto& c = store->connection;
      (void)c.exec("BEGIN");
      auto st = c.query(
          "SELECT id FROM time_entries WHERE deleted_at IS NULL AND status IN ('pending', 'processing') "
          "AND started_at >= ?1",
          year.now_ms - std::int64_t{30} * 86'400'000);
      std::vector<std::string> ids;
      while (*st->step()) ids.push_back(st->get_text(0));
      for (const auto& id : ids)
        (void)ai::store::enqueue_job(c, id, ai::store::JobKind::Classify, year.now_ms);
      (void)c.exec("COMMIT");
      queued = static_cast<std::int64_t>(ids.size());
    }
    auto w = p.worker(std::nullopt, year.now_ms);
    // The start adds the metrics indexes, once per database, before the
    // first pass; the run measured is the passes.
    w->start();
    std::atomic<bool> done{false};
    std::atomic<long long> max_wait_us{0};
    std::thread tick([&] {
      while (!done.load()) {
        const auto t0 = std::chrono::steady_clock::now();
        { auto store = p.state->store.lock_ignoring_poison(); }
        const long long waited =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                .count();
        long long seen = max_wait_us.load();
        while (waited > seen && !max_wait_us.compare_exchange_weak(seen, waited)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    bench.ResumeTiming();
    while (w->pass()) {
    }
    bench.PauseTiming();
    done = true;
    tick.join();
    auto remaining =
        w->connection().query_value<std::int64_t>("SELECT COUNT(*) FROM classify_jobs WHERE state != 'done'");
    bench.counters["blocks"] = static_cast<double>(queued);
    bench.counters["not_done"] = static_cast<double>(remaining.value_or(-1));
    bench.counters["tick_wait_max_ms"] = static_cast<double>(max_wait_us.load()) / 1000.0;
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_ClassifyLast30Days)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
