// The durable classification queue (table classify_jobs): at most one job per
// entry and kind, taken newest first by the AI worker.
// Functions of the caller's connection; they lock nothing and open no
// transaction, the caller holds the connection's lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"
#include "util/sqlite.h"
#include "util/word_list.h"

namespace ai::store {

// What a job does, the `kind` column: suggest a category and project, or
// store the entry's embedding.
enum class JobKind { Classify, Embed };
inline constexpr std::array<std::string_view, 2> kJobKindWords{"classify", "embed"};

// Where a job is, the `state` column.
enum class JobState { Queued, Running, Done, Failed };
inline constexpr std::array<std::string_view, 4> kJobStateWords{"queued", "running", "done", "failed"};

inline std::string_view word(JobKind v) { return util::word_of(v, kJobKindWords); }
inline std::string_view word(JobState v) { return util::word_of(v, kJobStateWords); }
// The value of a word, else "unknown job kind {}" / "unknown job state {}".
util::Result<JobKind, std::string> parse_job_kind(std::string_view word);
util::Result<JobState, std::string> parse_job_state(std::string_view word);

// One row of classify_jobs.
struct ClassifyJob {
  std::string id;
  std::string entry_id;
  JobKind kind = JobKind::Classify;
  JobState state = JobState::Queued;
  std::int64_t attempts = 0;
  std::int64_t next_at = 0;
  std::optional<std::string> last_error;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// What the worker needs to run a job.
struct DueJob {
  std::string id;
  std::string entry_id;
  JobKind kind = JobKind::Classify;
  std::uint32_t attempts = 0;
  bool operator==(const DueJob&) const = default;
};

// The state of an entry's "classify" job, as entry detail shows it.
struct ClassifyJobState {
  JobState state = JobState::Queued;
  std::int64_t attempts = 0;
  std::optional<std::string> last_error;
  bool operator==(const ClassifyJobState&) const = default;
};

// Queues the job, or puts the existing one of this entry and kind back to
// queued (attempts 0, no error, due and created now). A classify job moves a
// 'pending' entry to 'processing'. Not atomic: run it inside a transaction
// when both steps must hold together.
db::Result<void> enqueue_job(db::Connection& conn, std::string_view entry_id, JobKind kind,
                             std::int64_t now_ms);

// enqueue_job for every entry of the list, in list order, in two statements
// whatever its length.
db::Result<void> enqueue_jobs(db::Connection& conn, std::span<const std::string> entry_ids, JobKind kind,
                              std::int64_t now_ms);

// The most recently queued job that is due at now.
db::Result<std::optional<DueJob>> next_due_job(db::Connection& conn, std::int64_t now_ms);

db::Result<void> set_job_state(db::Connection& conn, std::string_view job_id, JobState state,
                               std::int64_t now_ms);

db::Result<std::optional<ClassifyJobState>> get_classify_job(db::Connection& conn, std::string_view entry_id);

// Jobs a crash left running go back to the queue with their attempts kept.
db::Result<void> requeue_running_jobs(db::Connection& conn);

// Live classification: queues the open automatic entry once it is 30 minutes
// old and again at every 15-minute checkpoint after that, unless its job is
// waiting or running or was queued since the latest checkpoint. Answers the
// number queued.
db::Result<std::uint32_t> enqueue_live_entries(db::Connection& conn, std::int64_t now_ms);

}  // namespace ai::store
