/*
 * Runs the background loop that rebuilds time entries, works through the queued jobs, asks the
 * sidecar for embeddings and predictions, and publishes the outcome as status and events. It reads
 * mostly through a connection of its own and writes rows through with_store, so the store lock is
 * not held while an embed or predict call waits for the child. A job goes from queued to running
 * and then to done, or back to queued with a delay until it has failed too often. The sidecar's
 * capabilities feed the status, and the last ones applied are remembered to notice when a language
 * model appears.
 */
#include "ai/worker.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "activity/clock.h"
#include "activity/column_read.h"
#include "activity/store_entries.h"
#include "ai/calibration.h"
#include "ai/embeddings.h"
#include "ai/energy_summary.h"
#include "ai/metrics.h"
#include "ai/model_artifacts.h"
#include "ai/worker_steps.h"
#include "util/fnv.h"
#include "util/try.h"

namespace ai::worker {

using namespace std::chrono_literals;

namespace {

// This only spaces out rebuilds while passes follow each other directly. With no job due, the loop
// sleeps up to kWait between passes, so rebuilds then come that much further apart.
constexpr auto kRebuildEvery = 3s;
constexpr auto kEngineCheckEvery = 1800s;
constexpr auto kIdleStop = 600s;
constexpr auto kWait = 30s;
// Bounds one pass, so that a long queue cannot keep the rebuild, the retraining and the status
// counts from having their turn.
constexpr int kJobsPerPass = 10;
// Three quarters of the length at which a commit on the store's connection checkpoints
// by itself: the worker gets there first while it writes.
constexpr int kCheckpointFrames = db::Connection::kAutoCheckpointFrames * 3 / 4;

}  // namespace

// The newline is joined on first so that the whole line goes out in one call and another thread's
// output cannot land in the middle.
void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// Opens a second connection to the database beside the store's. Without it there is no worker, but
// a failure to watch the store's log is tolerated: the pointer stays null and checkpoint_log then
// does nothing.
util::Result<std::unique_ptr<AiWorker>, std::string> AiWorker::open(WorkerHost host, WorkerConfig config) {
  auto conn = db::Connection::open(config.db_path);
  if (!conn) return std::unexpected(conn.error());
  auto store_log = with_store(
      host.state, [](activity::ActivityStore& s) -> db::Result<std::shared_ptr<const std::atomic<int>>> {
        return s.connection.watch_log();
      });
  return std::unique_ptr<AiWorker>(
      new AiWorker(std::move(host), std::move(config), std::move(*conn), store_log.value_or(nullptr)));
}

// The sidecar's options are taken from config_ because the parameter has already been moved from.
// This relies on config_ being declared before sidecar_ in the class, since members are
// initialized in declaration order.
AiWorker::AiWorker(WorkerHost host, WorkerConfig config, db::Connection conn,
                   std::shared_ptr<const std::atomic<int>> store_log)
    : host_(std::move(host)),
      config_(std::move(config)),
      conn_(std::move(conn)),
      store_log_(std::move(store_log)),
      sidecar_(config_.sidecar) {}

AiWorker::~AiWorker() {
  sidecar_.stop();
  // Once the child is reaped, the system may give its pid to another process, so the published
  // number must not stay behind.
  host_.runtime.sidecar_pid.store(0);
}

std::int64_t AiWorker::now_ms() const { return config_.now_ms ? config_.now_ms() : activity::now_ms(); }

void AiWorker::emit_entries_changed() {
  if (host_.emit) host_.emit("entries-changed", json::Value(nullptr));
}

void AiWorker::emit_suggestion_ready(const std::string& entry_id) {
  json::Value payload = json::Value::object();
  payload["entryId"] = entry_id;
  if (host_.emit) host_.emit("suggestion-ready", payload);
}

void AiWorker::set_last_error(const std::string& error) {
  host_.runtime.change_status([&](AiStatus& s) { s.last_error = error; });
}

// Publishes the pid along with the flag, as the child may have started or stopped since the last
// time. Callers that only want the pid refreshed pass the current busy value back in.
void AiWorker::publish_busy(bool busy) {
  host_.runtime.busy.store(busy);
  host_.runtime.sidecar_pid.store(static_cast<std::uint32_t>(sidecar_.pid()));
}

// Body of the worker thread. Leaving it destroys the worker, which stops the child.
void worker_main(WorkerHost host, WorkerConfig config, std::stop_token stop) {
  auto worker = AiWorker::open(std::move(host), std::move(config));
  if (!worker) {
    print_line(fmt::format("ai worker could not open the database: {}", worker.error()));
    return;
  }
  (*worker)->run(stop);
}

// A pass that returns true is followed by another at once; otherwise the loop sleeps until the
// time is up or it is woken. The stop token is looked at between passes and in the wait, so a job
// already begun is finished first.
void AiWorker::run(std::stop_token stop) {
  start();
  while (!stop.stop_requested()) {
    if (pass()) continue;
    host_.runtime.wait(kWait, stop);
  }
}

void AiWorker::start() {
  // What the metrics and energy summary read instead of a year of rows,
  // added by the program itself once; filling the energy roll-up of an
  // existing history holds the store lock that one time.
  auto prepared = with_store(host_.state, [](activity::ActivityStore& s) -> db::Result<void> {
    // When this fails, the energy roll-up is not attempted; the error is printed and the worker
    // starts all the same.
    TRY(metrics::ensure_metrics_indexes(s.connection));
    return energy::ensure_energy_rollup(s.connection);
  });
  if (!prepared) print_line(fmt::format("ai worker: {}", prepared.error()));
  // Must come before the first pass. At this point the worker has no job in hand, so a job marked
  // running is left over from an earlier run; later on, this would put the current job back into
  // the queue.
  auto requeued = with_store(
      host_.state, [](activity::ActivityStore& s) { return store::requeue_running_jobs(s.connection); });
  if (!requeued) print_line(fmt::format("ai worker: {}", requeued.error()));
  refresh_engine();
}

// One round of all the periodic work. The result tells run() whether another job is due already,
// so that a backlog is worked off without sleeping.
bool AiWorker::pass() {
  if (!last_rebuild_ || monotonic() - *last_rebuild_ >= kRebuildEvery) {
    // Set before the rebuild, so a failing one is also spaced out and not repeated in each pass.
    last_rebuild_ = monotonic();
    const std::int64_t now = now_ms();
    auto changed = with_store(host_.state, [&](activity::ActivityStore& s) {
      // The window reaches back kDayMs from now and is held at 0 should the clock be set earlier
      // than that.
      return activity::build_entries(s, std::max<std::int64_t>(now - kDayMs, 0), now, now);
    });
    if (!changed)
      print_line(fmt::format("ai worker: rebuild failed: {}", changed.error()));
    else if (*changed)
      emit_entries_changed();
  }

  // Follows the rebuild so that it sees the entries just built.
  auto live = with_store(host_.state, [&](activity::ActivityStore& s) {
    return store::enqueue_live_entries(s.connection, now_ms());
  });
  if (!live)
    print_line(fmt::format("ai worker: live classification: {}", live.error()));
  else if (*live > 0)
    emit_entries_changed();

  run_due_jobs();

  // An idle child is stopped to free what it holds; the next call that needs it starts it again.
  // publish_busy then reads a pid of 0, which clears the published one.
  if (sidecar_.running() && monotonic() - sidecar_.last_used() >= kIdleStop) {
    sidecar_.stop();
    publish_busy(false);
    host_.runtime.change_status([](AiStatus& s) { s.sidecar = "stopped"; });
  }

  // refresh_engine notes the time even when it fails, so a broken sidecar is not asked here in
  // each pass.
  if (sidecar_.has_executable() && engine_may_change() &&
      (!last_engine_check_ || monotonic() - *last_engine_check_ >= kEngineCheckEvery))
    refresh_engine();

  // The exchange reads and clears the request in one step, so a request made while retraining runs
  // is kept for the next pass.
  retrain(host_.runtime.retrain_requested.exchange(false));
  refit_calibration(false);
  refresh_status_counts();
  checkpoint_log();

  // The blocked job is still due, so the query below would answer true and the loop would spin on
  // it. Clearing the flag lets the next pass try again.
  if (jobs_blocked_) {
    jobs_blocked_ = false;
    return false;
  }
  // A failed query counts as nothing due, which makes the loop wait instead of repeating the error
  // at full speed.
  auto due = store::next_due_job(conn_, now_ms());
  return due && due->has_value();
}

void AiWorker::run_due_jobs() {
  for (int i = 0; i < kJobsPerPass; ++i) {
    // Asked afresh each time, since the job just finished may have changed the queue.
    auto job = store::next_due_job(conn_, now_ms());
    if (!job) return print_line(fmt::format("ai worker: {}", job.error()));
    if (!*job) return;
    publish_busy(true);
    // Marking the job and running it are separate steps: the store lock is released before the
    // work begins, and a crash in between leaves a running row that start() puts back.
    auto marked = with_store(host_.state, [&](activity::ActivityStore& s) {
      return store::set_job_state(s.connection, (*job)->id, store::JobState::Running, now_ms());
    });
    if (!marked) {
      print_line(fmt::format("ai worker: {}", marked.error()));
      publish_busy(false);
      // The job is still queued and due: taking it again at once would only
      // fail the same way, so this pass ends and the loop waits.
      jobs_blocked_ = true;
      return;
    }
    auto result = run_job(**job);
    publish_busy(false);
    if (result) {
      auto done = with_store(host_.state, [&](activity::ActivityStore& s) {
        return store::set_job_state(s.connection, (*job)->id, store::JobState::Done, now_ms());
      });
      if (!done) print_line(fmt::format("ai worker: {}", done.error()));
    } else {
      record_job_failure(**job, result.error());
    }
    // Checked after each job and not only at the end of the pass, as ten jobs may write enough to
    // reach the store's own limit.
    checkpoint_log();
  }
}

void AiWorker::checkpoint_log() {
  // A commit that has to checkpoint copies the log into the database file and
  // flushes both, for as long as the disk takes, while the capture tick waits
  // for the store lock. A passive checkpoint here lets the store's writers
  // and readers go on meanwhile; the next commit then starts the log afresh.
  if (!store_log_ || store_log_->load(std::memory_order_relaxed) < kCheckpointFrames) return;
  // A passive checkpoint does not wait for other connections, so it may copy only part of the log;
  // a later call carries on.
  if (auto done = conn_.exec("PRAGMA wal_checkpoint(PASSIVE);"); !done)
    print_line(fmt::format("ai worker: checkpoint failed: {}", done.error()));
}

util::Result<void, std::string> AiWorker::run_job(const store::DueJob& job) {
  if (job.kind == store::JobKind::Classify) return classify_job(job.entry_id);
  return embed_job(job.entry_id);
}

void AiWorker::record_job_failure(const store::DueJob& job, const std::string& error) {
  print_line(fmt::format("ai worker: {} {} failed: {}", store::word(job.kind), job.entry_id, error));
  // Counts the attempt that just failed. The first failure waits 30 s << 1 = 60 s and the second
  // 120 s; the third makes n = 3 and gives up. The bound of 6 keeps the shift small whatever count
  // the row holds.
  const std::uint32_t n = job.attempts + 1;
  const bool given_up = n > 2;
  const std::int64_t now = now_ms();
  auto wrote = with_store(host_.state, [&](activity::ActivityStore& s) -> db::Result<void> {
    TRY(s.connection.execute(
        "UPDATE classify_jobs SET state = ?2, attempts = ?3, next_at = ?4, last_error = ?5, updated_at = ?6 "
        "WHERE id = ?1",
        job.id, store::word(given_up ? store::JobState::Failed : store::JobState::Queued),
        static_cast<std::int64_t>(n), now + (std::int64_t{30000} << std::min<std::uint32_t>(n, 6)), error,
        now));
    // Only an entry still marked processing goes back to pending, so a status set by something
    // else in the meantime is kept.
    if (given_up && job.kind == store::JobKind::Classify)
      TRY(
          s.connection.execute("UPDATE time_entries SET status = 'pending', updated_at = ?2 WHERE id = ?1 "
                               "AND status = 'processing'",
                               job.entry_id, now));
    return {};
  });
  set_last_error(error);
  // Nothing is announced for a job that will be retried or whose failure could not be written.
  // suggestion-ready is sent here although the job failed, so a listener must not take it as proof
  // of a new suggestion.
  if (given_up && wrote) {
    emit_entries_changed();
    emit_suggestion_ready(job.entry_id);
  }
}

// A missing row gives an empty optional, not an error. Deleted entries are returned too, so the
// caller has to look at deleted_at.
util::Result<std::optional<activity::TimeEntry>, std::string> AiWorker::load_entry(const std::string& id) {
  auto st = TRY(
      conn_.query(fmt::format("SELECT {} FROM time_entries WHERE id = ?1", activity::kTimeEntryColumns), id));
  if (!TRY(st.step())) return std::optional<activity::TimeEntry>{};
  return std::optional<activity::TimeEntry>(TRY(activity::read_time_entry_row(st)));
}

// Takes the entry's own segments, breaks included, and those without an entry that lie wholly
// inside its span and are not breaks. For an entry from 10:00 to 11:00, an unowned segment from
// 10:50 to 11:05 is left out, and so is one that belongs to another entry.
util::Result<std::vector<activity::Segment>, std::string> AiWorker::load_block_segments(
    const activity::TimeEntry& entry) {
  auto st = TRY(conn_.query(fmt::format(R"sql(
    SELECT {} FROM segments
    WHERE entry_id = ?1
       OR (entry_id IS NULL AND started_at >= ?2 AND ended_at <= ?3 AND kind != 'break')
    ORDER BY started_at ASC)sql",
                                        activity::kSegmentColumns),
                            entry.id, entry.started_at, entry.ended_at));
  std::vector<activity::Segment> out;
  while (TRY(st.step())) out.push_back(TRY(activity::read_segment_row(st)));
  return out;
}

util::Result<void, std::string> AiWorker::embed_job(const std::string& entry_id) {
  auto entry = TRY(load_entry(entry_id));
  // An entry that is gone counts as success: an error would only retry a job that can never be
  // done.
  if (!entry || entry->deleted_at) return {};
  auto segments = TRY(load_block_segments(*entry));
  const auto block = features::block_features(entry->started_at, entry->ended_at, segments, std::nullopt);
  // Asked only now, so that a deleted entry does not start the child.
  auto caps = embedding_engine();
  if (!caps || !caps->embed) return std::unexpected(std::string("no embedding model available"));
  TRY(embed_block(entry_id, block, caps));
  return {};
}

// ---- engines and status -----------------------------------------------------

void AiWorker::refresh_engine() {
  // Set before the child is asked, so that a failed check also waits its full interval.
  last_engine_check_ = monotonic();
  if (!sidecar_.has_executable()) {
    host_.runtime.change_status([](AiStatus& s) {
      s.engine = "rules";
      s.llm = "unsupportedOS";
      s.sidecar = "unavailable";
    });
    return;
  }
  auto caps = sidecar_.capabilities();
  // Asking may have started the child, or stopped it after a failure, so the pid is published
  // again with the busy flag as it was.
  publish_busy(host_.runtime.busy.load());
  if (caps) return apply_capabilities();
  // Only these three fields change; llm, embed and os keep what the last good answer said.
  host_.runtime.change_status([&](AiStatus& s) {
    s.engine = "rules";
    s.sidecar = "unavailable";
    s.last_error = caps.error();
  });
}

// Returns nothing both when there is no program and when the child fails; only the second case is
// written to the status with its error. It may start the child and wait for its answer.
std::optional<sidecar::Capabilities> AiWorker::embedding_engine() {
  if (!sidecar_.has_executable()) return std::nullopt;
  auto caps = sidecar_.capabilities();
  publish_busy(host_.runtime.busy.load());
  if (!caps) {
    host_.runtime.change_status([&](AiStatus& s) {
      s.engine = "rules";
      s.sidecar = "unavailable";
      s.last_error = caps.error();
    });
    return std::nullopt;
  }
  if (applied_capabilities_ && *applied_capabilities_ == *caps && sidecar_.running())
    host_.runtime.change_status([](AiStatus& s) { s.sidecar = "running"; });
  else
    apply_capabilities();
  return *caps;
}

// True until capabilities have been applied once. After that, asking again is worthwhile only
// while the model is neither ready nor ruled out.
bool AiWorker::engine_may_change() const {
  if (!applied_capabilities_) return true;
  // A language model that this operating system does not have cannot appear
  // while the program runs: asking again would only start an idle sidecar
  // every half hour.
  return applied_capabilities_->llm != "available" && applied_capabilities_->llm != "unsupportedOS";
}

void AiWorker::status_from_capabilities(const sidecar::Capabilities& c, bool running) {
  host_.runtime.change_status([&](AiStatus& s) {
    // The language model decides first: with it the engine is "full", with embeddings alone
    // "fallback", and with neither "rules".
    s.engine = c.llm == "available" ? "full" : c.embed ? "fallback" : "rules";
    s.llm = c.llm;
    s.embed = c.embed;
    s.os = c.os;
    s.sidecar = running ? "running" : "stopped";
  });
}

void AiWorker::apply_capabilities() {
  if (!sidecar_.stored_capabilities()) return;
  const sidecar::Capabilities c = *sidecar_.stored_capabilities();
  const bool running = sidecar_.running();
  if (!applied_capabilities_) {
    status_from_capabilities(c, running);
  } else {
    // Read before applied_capabilities_ is overwritten at the end, or the change could not be
    // seen. The first answer after a start has nothing to compare with and so requeues nothing.
    const bool was_unavailable = applied_capabilities_->llm != "available";
    status_from_capabilities(c, running);
    if (was_unavailable && c.llm == "available") requeue_fallback_suggestions();
  }
  applied_capabilities_ = c;
}

// Gives entries judged by the fallback engine another classification now that the language model
// is there. It takes pending entries from the last seven days (604,800,000 ms) where the newest
// suggestion for some field came from the fallback and has no outcome yet. DISTINCT matters
// because one entry can match through several fields.
void AiWorker::requeue_fallback_suggestions() {
  const std::int64_t now = now_ms();
  std::size_t queued = 0;
  auto done = with_store(host_.state, [&](activity::ActivityStore& s) -> db::Result<void> {
    auto st = TRY(s.connection.query(R"sql(
      SELECT DISTINCT e.id FROM time_entries e JOIN suggestions s ON s.entry_id = e.id
      WHERE e.deleted_at IS NULL AND e.status = 'pending' AND e.started_at >= ?1
        AND s.engine = 'fallback' AND s.outcome IS NULL
        AND s.created_at = (SELECT MAX(s2.created_at) FROM suggestions s2
                            WHERE s2.entry_id = s.entry_id AND s2.field = s.field))sql",
                                     now - 604'800'000));
    // The ids are gathered first, so that no job is inserted while the query is still being
    // stepped.
    std::vector<std::string> ids;
    while (TRY(st.step())) ids.push_back(st.get_text(0));
    for (const auto& id : ids) {
      TRY(store::enqueue_job(s.connection, id, store::JobKind::Classify, now));
      ++queued;
    }
    return {};
  });
  if (done && queued > 0) emit_entries_changed();
}

void AiWorker::refresh_status_counts() {
  // Goes first so that personal_model below no longer counts a model whose files have vanished.
  retire_missing_models();
  const std::int64_t now = now_ms();
  // Here and below, a failed read shows as 0 or false; the status is filled in again on the next
  // pass.
  const std::uint32_t queued = static_cast<std::uint32_t>(
      conn_
          .query_value<std::int64_t>(
              "SELECT COUNT(*) FROM classify_jobs WHERE state IN ('queued', 'running');")
          .value_or(0));
  std::uint32_t outcomes = 0;
  if (auto reset = store::learning_reset_at(conn_))
    outcomes =
        store::count_labelled_outcomes(conn_, *reset, std::max<std::int64_t>(now - kDayMs, 0)).value_or(0);
  const bool calibrated = [&] {
    auto c = store::load_calibrator(conn_);
    return c && c->has_value();
  }();
  const bool personal = [&] {
    auto m = store::active_model_artifact(conn_, store::kKindCategory);
    return m && m->has_value();
  }();
  const char* sidecar = !sidecar_.has_executable() ? "unavailable"
                        : sidecar_.running()       ? "running"
                                                   : "stopped";
  host_.runtime.change_status([&](AiStatus& s) {
    s.queued = queued;
    s.outcomes = outcomes;
    s.calibrated = calibrated;
    s.personal_model = personal;
    s.sidecar = sidecar;
  });
}

// ---- embeddings and personal predictions --------------------------------------

util::Result<std::optional<std::vector<float>>, std::string> AiWorker::embed_block(
    const std::string& entry_id, const features::BlockFeatures& block,
    const std::optional<sidecar::Capabilities>& caps) {
  using Vector = std::optional<std::vector<float>>;
  // The hash ties the stored vector to the exact text. The lookup comes before the check of
  // `caps`, so an unchanged block gets its vector even when no engine is there.
  const std::string hash = util::hex16(util::fnv1a64(block.apps));
  {
    auto st = TRY(conn_.query("SELECT vec FROM entry_embeddings WHERE entry_id = ?1 AND text_hash = ?2;",
                              entry_id, hash));
    if (TRY(st.step())) return Vector(store::decode_vector(TRY(activity::column::blob(st, 0))));
  }
  if (!caps || !caps->embed) return Vector{};
  // `caps` may be older than the child's last stop, and call() never starts it.
  TRY(sidecar_.ensure_running());
  publish_busy(host_.runtime.busy.load());
  json::Value params = json::Value::object();
  params["texts"] = json::Value::array({block.apps});
  auto reply = TRY(sidecar_.call("embed", params, sidecar::kEmbedTimeout));
  std::vector<std::vector<double>> vectors;
  if (auto read = json::Record("struct Embedded").required("vectors", vectors).read(reply); !read)
    return std::unexpected(fmt::format("bad {} reply: {}", "embed", read.error()));
  // An empty list is treated like a missing engine: no vector, but no error either.
  if (vectors.empty()) return Vector{};
  // The reply is read as doubles and narrowed to the floats that are stored.
  std::vector<float> v(vectors.front().begin(), vectors.front().end());
  const std::string model = fmt::format("nlembedding-en-r{}", caps->embed_revision);
  // The store lock is taken only after the reply has come, so a slow child does not hold up other
  // users of the store. An entry has one row, which a vector for new text replaces.
  TRY(with_store(host_.state, [&](activity::ActivityStore& s) {
    return s.connection.execute(R"sql(
      INSERT INTO entry_embeddings (entry_id, vec, text_hash, features, model, created_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6)
      ON CONFLICT(entry_id) DO UPDATE SET vec = excluded.vec, text_hash = excluded.text_hash,
        features = excluded.features, model = excluded.model, created_at = excluded.created_at)sql",
                                entry_id, store::encode_vector(v), hash, block.apps, model, now_ms());
  }));
  return Vector(std::move(v));
}

namespace {

// The "personal_predict" result: one label -> probability object per text.
json::Result<std::vector<json::Value>> read_hypotheses(const json::Value& reply) {
  // Checks each value here, so that the callers can read the probabilities as doubles without
  // testing them again.
  std::vector<json::Value> hypotheses;
  TRY(json::Record("struct Predicted").required("hypotheses", hypotheses).read(reply));
  for (const auto& h : hypotheses) {
    if (!h.is_object()) return std::unexpected(json::invalid_type(h, "a map"));
    for (const auto& [label, p] : h.items())
      if (!p.is_number()) return std::unexpected(json::invalid_type(p, "f64"));
  }
  return hypotheses;
}

}  // namespace

// Every failure ends as an empty result, so the caller can go on without a personal model; sidecar
// and reply errors are printed.
std::optional<store::VoteMap> AiWorker::personal_predict(std::string_view kind, const std::string& text) {
  auto model = store::active_model_artifact(conn_, kind);
  if (!model || !*model) return std::nullopt;
  // A vanished folder would fail in the sidecar on every block.
  if (std::error_code ec; !std::filesystem::exists((*model)->path, ec) && !ec) {
    // Reached only when the path is known not to exist. If the check itself fails, ec is set and
    // the model is kept.
    retire_missing_models();
    return std::nullopt;
  }
  auto failed = [](const std::string& e) {
    print_line(fmt::format("ai worker: personal model: {}", e));
    return std::optional<store::VoteMap>{};
  };
  if (auto running = sidecar_.ensure_running(); !running) return failed(running.error());
  publish_busy(host_.runtime.busy.load());
  json::Value params = json::Value::object();
  params["model"] = (*model)->path;
  params["texts"] = json::Value::array({text});
  auto reply = sidecar_.call("personal_predict", params, sidecar::kPredictTimeout);
  if (!reply) return failed(reply.error());
  auto hypotheses = read_hypotheses(*reply);
  if (!hypotheses) return failed(fmt::format("bad {} reply: {}", "personal_predict", hypotheses.error()));
  if (hypotheses->empty()) return std::nullopt;
  store::VoteMap probabilities;
  for (const auto& [label, p] : hypotheses->front().items())
    probabilities[store::parse_label(label)] = p.get<double>();
  return probabilities;
}

// Returns the share of held-out texts whose most probable label is the expected one: 3 hits out of
// 4 give 0.75. An empty result means that it could not be measured, which differs from a score of
// 0.
std::optional<double> AiWorker::evaluate_personal_model(
    const std::string& model_path, const std::vector<std::pair<std::string, std::string>>& holdout) {
  if (holdout.empty()) return std::nullopt;
  if (!sidecar_.ensure_running()) return std::nullopt;
  publish_busy(host_.runtime.busy.load());
  json::Value params = json::Value::object();
  params["model"] = model_path;
  json::Value texts = json::Value::array();
  // The order matters: hypothesis i is later compared with the label of text i.
  for (const auto& [text, label] : holdout) texts.push_back(text);
  params["texts"] = std::move(texts);
  // All texts go in one request, hence the longer time-out than for a single prediction.
  auto reply = sidecar_.call("personal_predict", params, sidecar::kEvaluateTimeout);
  if (!reply) return std::nullopt;
  auto hypotheses = read_hypotheses(*reply);
  if (!hypotheses) return std::nullopt;
  std::size_t hits = 0;
  for (std::size_t i = 0; i < holdout.size() && i < hypotheses->size(); ++i) {
    const json::Value& h = (*hypotheses)[i];
    std::optional<std::string> best;
    double best_p = 0;
    for (const auto& [label, p] : h.items()) {
      const double v = p.get<double>();
      // Only a strictly greater value replaces the best, so on a tie the label met first stays.
      // strong_order gives a definite answer for any pair of doubles.
      if (!best || std::strong_order(v, best_p) == std::strong_ordering::greater) {
        best = label;
        best_p = v;
      }
    }
    if (best && *best == holdout[i].second) ++hits;
  }
  // Divides by the number of texts sent, not by the answers received, so a reply that is too short
  // counts its gaps as misses.
  return static_cast<double>(hits) / static_cast<double>(holdout.size());
}

}  // namespace ai::worker
