/*
 * Keeps a queue of jobs in the classify_jobs table, with one row per entry and kind that is reset
 * whenever the job is queued again. next_due_job only reads a job, so its state has to be changed
 * through set_job_state before the next call can return another. The creation time is set anew on
 * each queueing; it decides both which job comes first and whether an entry still in progress is
 * due for another classification.
 */
#include "ai/classify_jobs.h"

#include <vector>

#include <fmt/format.h>

#include "activity/column_read.h"
#include "util/json_reader.h"
#include "util/try.h"
#include "util/uuid.h"

namespace ai::store {

namespace col = activity::column;

namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kLiveActiveWindow = 2 * kMinute;
constexpr std::int64_t kLiveFirstCheckpoint = 30 * kMinute;
constexpr std::int64_t kLiveCheckpointStep = 15 * kMinute;

// Keeps time differences from going negative when now_ms is smaller than the window taken from it.
std::int64_t floor_zero(std::int64_t v) { return v < 0 ? 0 : v; }

}  // namespace

// An unknown word is an error that names the word, not a default kind.
util::Result<JobKind, std::string> parse_job_kind(std::string_view word) {
  if (auto v = util::value_of<JobKind>(word, kJobKindWords)) return *v;
  return std::unexpected(fmt::format("unknown job kind {}", word));
}

util::Result<JobState, std::string> parse_job_state(std::string_view word) {
  if (auto v = util::value_of<JobState>(word, kJobStateWords)) return *v;
  return std::unexpected(fmt::format("unknown job state {}", word));
}

db::Result<void> enqueue_job(db::Connection& conn, std::string_view entry_id, JobKind kind,
                             std::int64_t now_ms) {
  // The conflict clause needs a unique key on entry_id and kind. An existing row keeps its id but
  // starts afresh, whatever its state: no attempts, no error, due at once.
  static constexpr std::string_view kUpsert = R"sql(
    INSERT INTO classify_jobs (id, entry_id, kind, state, attempts, next_at, created_at, updated_at)
    VALUES (?1, ?2, ?3, 'queued', 0, ?4, ?4, ?4)
    ON CONFLICT(entry_id, kind) DO UPDATE SET
      state = 'queued', attempts = 0, next_at = excluded.next_at, last_error = NULL,
      created_at = excluded.created_at, updated_at = excluded.updated_at;
  )sql";
  TRY(conn.execute(kUpsert, util::uuid_v7(), entry_id, word(kind), now_ms));
  // Only classification moves the entry's status, and only from 'pending', so an entry in status
  // 'building' stays as it is.
  if (kind != JobKind::Classify) return {};
  static constexpr std::string_view kToProcessing = R"sql(
    UPDATE time_entries SET status = 'processing', updated_at = ?2
    WHERE id = ?1 AND status = 'pending';
  )sql";
  return conn.execute(kToProcessing, entry_id, now_ms);
}

db::Result<void> enqueue_jobs(db::Connection& conn, std::span<const std::string> entry_ids, JobKind kind,
                              std::int64_t now_ms) {
  if (entry_ids.empty()) return {};
  // SQLite needs the WHERE true here: without it the parser would read ON CONFLICT as the join
  // condition of the SELECT. An id listed twice still ends as one row, since the second conflicts
  // with the first.
  static constexpr std::string_view kUpsert = R"sql(
    INSERT INTO classify_jobs (id, entry_id, kind, state, attempts, next_at, created_at, updated_at)
    SELECT j.value ->> 0, j.value ->> 1, ?1, 'queued', 0, ?2, ?2, ?2 FROM json_each(?3) AS j WHERE true
    ON CONFLICT(entry_id, kind) DO UPDATE SET
      state = 'queued', attempts = 0, next_at = excluded.next_at, last_error = NULL,
      created_at = excluded.created_at, updated_at = excluded.updated_at;
  )sql";
  json::Value jobs = json::Value::array();
  // Each element is a pair of new job id and entry id, which the SQL reads as positions 0 and 1.
  // Both statements take the same text, so they cover the same entries.
  for (const auto& id : entry_ids) jobs.push_back({util::uuid_v7(), id});
  const std::string listed = json::dump(jobs);
  TRY(conn.execute(kUpsert, word(kind), now_ms, listed));
  if (kind != JobKind::Classify) return {};
  static constexpr std::string_view kToProcessing = R"sql(
    UPDATE time_entries SET status = 'processing', updated_at = ?2
    WHERE id IN (SELECT j.value ->> 1 FROM json_each(?1) AS j) AND status = 'pending';
  )sql";
  return conn.execute(kToProcessing, listed, now_ms);
}

// The newest queued job comes first, provided its next_at has been reached.
db::Result<std::optional<DueJob>> next_due_job(db::Connection& conn, std::int64_t now_ms) {
  static constexpr std::string_view kSql = R"sql(
    SELECT id, entry_id, kind, attempts FROM classify_jobs
    WHERE state = 'queued' AND next_at <= ?1
    ORDER BY created_at DESC LIMIT 1;
  )sql";
  auto st = TRY(conn.query(kSql, now_ms));
  if (!TRY(st.step())) return std::optional<DueJob>{};
  DueJob job;
  job.id = TRY(col::text(st, 0));
  job.entry_id = TRY(col::text(st, 1));
  job.kind = TRY(parse_job_kind(TRY(col::text_view(st, 2))));
  job.attempts = static_cast<std::uint32_t>(TRY(col::integer(st, 3)));
  return std::optional<DueJob>(std::move(job));
}

// Leaves attempts, next_at and last_error alone. An id that matches no row changes nothing and is
// not reported.
db::Result<void> set_job_state(db::Connection& conn, std::string_view job_id, JobState state,
                               std::int64_t now_ms) {
  static constexpr std::string_view kSql = R"sql(
    UPDATE classify_jobs SET state = ?2, updated_at = ?3 WHERE id = ?1;
  )sql";
  return conn.execute(kSql, job_id, word(state), now_ms);
}

db::Result<std::optional<ClassifyJobState>> get_classify_job(db::Connection& conn,
                                                             std::string_view entry_id) {
  static constexpr std::string_view kSql = R"sql(
    SELECT state, attempts, last_error FROM classify_jobs WHERE entry_id = ?1 AND kind = 'classify';
  )sql";
  auto st = TRY(conn.query(kSql, entry_id));
  if (!TRY(st.step())) return std::optional<ClassifyJobState>{};
  ClassifyJobState job;
  job.state = TRY(parse_job_state(TRY(col::text_view(st, 0))));
  job.attempts = TRY(col::integer(st, 1));
  job.last_error = TRY(col::optional_text(st, 2));
  return std::optional<ClassifyJobState>(std::move(job));
}

// Puts every running job back in the queue, so calling it while a job is being worked on makes
// that job available a second time.
db::Result<void> requeue_running_jobs(db::Connection& conn) {
  static constexpr std::string_view kSql = R"sql(
    UPDATE classify_jobs SET state = 'queued' WHERE state = 'running';
  )sql";
  return conn.execute(kSql);
}

// Queues classification for automatic entries still being built: first once they are 30 minutes
// old, then again for every further 15 minutes. The entry must have ended within the last two
// minutes. Returns how many were queued.
db::Result<std::uint32_t> enqueue_live_entries(db::Connection& conn, std::int64_t now_ms) {
  const std::int64_t active_since = floor_zero(now_ms - kLiveActiveWindow);
  const std::int64_t old_enough = floor_zero(now_ms - kLiveFirstCheckpoint);
  // Only 'building' entries of the last two minutes are read; the checkpoint
  // test runs here, where the arithmetic can be kept from going below zero.
  static constexpr std::string_view kSql = R"sql(
    SELECT e.id, e.started_at, j.state, j.created_at
    FROM time_entries e
    LEFT JOIN classify_jobs j ON j.entry_id = e.id AND j.kind = 'classify'
    WHERE e.deleted_at IS NULL AND e.status = 'building' AND e.source = 'auto'
      AND e.ended_at >= ?1 AND e.started_at <= ?2
    ORDER BY e.started_at ASC, e.id ASC;
  )sql";
  // Ids are gathered first and the query ends with its scope, so the updates below do not change
  // the table while it is being read.
  std::vector<std::string> due;
  {
    auto st = TRY(conn.query(kSql, active_since, old_enough));
    while (TRY(st.step())) {
      std::string id = TRY(col::text(st, 0));
      const std::int64_t started_at = TRY(col::integer(st, 1));
      const auto state_word = TRY(col::optional_text_view(st, 2));
      if (state_word) {
        const JobState state = TRY(parse_job_state(*state_word));
        // Queueing again would reset a job that is already waiting or at work.
        if (state == JobState::Queued || state == JobState::Running) continue;
        const std::int64_t job_created = TRY(col::integer(st, 3));
        // Finds the latest checkpoint passed. For an entry started at minute 0 and now at minute
        // 52, the age is 22, one full step fits, and the checkpoint is minute 45. A job created at
        // minute 31 is older, so the entry is due.
        const std::int64_t age = floor_zero(now_ms - started_at - kLiveFirstCheckpoint);
        const std::int64_t checkpoint =
            started_at + kLiveFirstCheckpoint + (age / kLiveCheckpointStep) * kLiveCheckpointStep;
        if (job_created >= checkpoint) continue;
      }
      due.push_back(std::move(id));
    }
  }
  // Sets the job's creation time to now, which marks the checkpoint as served until the next one
  // is passed.
  for (const auto& id : due) TRY(enqueue_job(conn, id, JobKind::Classify, now_ms));
  return static_cast<std::uint32_t>(due.size());
}

}  // namespace ai::store
