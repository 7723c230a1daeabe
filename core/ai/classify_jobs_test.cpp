/*
 * Checks the classification queue against a fresh test database in each database test: how
 * queueing resets or creates a job and moves its entry, which job comes out first, and when live
 * entries are queued again. Times are passed in as plain numbers, so the expected rows follow from
 * the arguments and not from a clock. Where a state cannot be reached through the queue's own
 * functions, the tests write it with direct SQL or add_job and then read the result back through
 * the store. The last test needs no database and ties the enums to their stored words.
 */
#include "ai/classify_jobs.h"

#include <gtest/gtest.h>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using testing_support::add_entry;
namespace store = ai::store;

// One minute in milliseconds, the unit of the now_ms arguments.
constexpr std::int64_t kMin = 60'000;

std::string status_of(db::Connection& c, const std::string& id) {
  return c.query_value<std::string>("SELECT status FROM time_entries WHERE id = ?1", id).value();
}

// Only a pending entry with a classify job changes status; the other cases must come out as they
// went in. Each case runs once through enqueue_job and once through enqueue_jobs, so the two
// cannot drift apart.
TEST(ClassifyJobs, EnqueueMovesOnlyPendingEntriesOnlyForClassify) {
  testing_support::TestDb db;
  auto& c = db.conn();
  struct Case {
    const char* status;
    const char* kind;
    const char* after;
  };
  const Case cases[] = {
      {"pending", "classify", "processing"},
      {"pending", "embed", "pending"},
      {"approved", "classify", "approved"},
      {"building", "classify", "building"},
  };
  // One entry at a time and as a list, where a job of the kind already
  // exists and where none does.
  int n = 0;
  for (const auto& k : cases) {
    for (const bool listed : {false, true}) {
      const std::string id = "e" + std::to_string(n++);
      add_entry(c, {.id = id, .started_at = 0, .ended_at = 1, .status = k.status});
      // The twin has no row in time_entries: a list must queue a job for it all the same, although
      // there is no status to move.
      const std::vector<std::string> ids{id, "twin" + id};
      // n has already been incremented, so this holds at n = 4 and n = 8, for the entries e3 and
      // e7, both in the listed pass. Their old failed job was created at 5, and the count below
      // expects one queued row created at 100, so it must have been reset in place.
      if (n % 4 == 0) testing_support::add_job(c, "old" + id, id, k.kind, "failed", 5);
      const store::JobKind kind = store::parse_job_kind(k.kind).value();
      ASSERT_TRUE(listed ? store::enqueue_jobs(c, ids, kind, 100) : store::enqueue_job(c, id, kind, 100));
      EXPECT_EQ(status_of(c, id), k.after) << k.status << " " << k.kind << " " << listed;
      EXPECT_EQ(
          testing_support::count_rows(
              c, "SELECT COUNT(*) FROM classify_jobs WHERE entry_id = '" + id +
                     "' AND state = 'queued' AND attempts = 0 AND next_at = 100 AND created_at = 100 AND "
                     "kind = '" +
                     k.kind + "'"),
          1);
    }
  }
  // Four cases with one listed pass each leave four twin jobs.
  EXPECT_EQ(testing_support::count_rows(c, "SELECT COUNT(*) FROM classify_jobs WHERE entry_id LIKE 'twin%'"),
            4);
}

// Without the requeue, e1 (200) would come after other (300). Queueing it again at 400 must also
// renew its creation time, which makes it the newest of three due jobs.
TEST(ClassifyJobs, RequeueResetsAFailedJobAndPutsItFirst) {
  testing_support::TestDb db;
  auto& c = db.conn();
  ASSERT_TRUE(store::enqueue_job(c, "old", store::JobKind::Classify, 100));
  ASSERT_TRUE(store::enqueue_job(c, "e1", store::JobKind::Classify, 200));
  // Gives the row a value in each field that the requeue has to clear: state, attempts and error.
  ASSERT_TRUE(
      c.exec("UPDATE classify_jobs SET state = 'failed', attempts = 3, last_error = 'boom' "
             "WHERE entry_id = 'e1'"));
  ASSERT_TRUE(store::enqueue_job(c, "other", store::JobKind::Classify, 300));
  const std::string id =
      c.query_value<std::string>("SELECT id FROM classify_jobs WHERE entry_id = 'e1'").value();

  ASSERT_TRUE(store::enqueue_job(c, "e1", store::JobKind::Classify, 400));
  EXPECT_EQ(testing_support::count_rows(c, "SELECT COUNT(*) FROM classify_jobs WHERE entry_id = 'e1'"), 1);
  auto state = store::get_classify_job(c, "e1");
  ASSERT_TRUE(state && *state);
  EXPECT_EQ(**state, (store::ClassifyJobState{store::JobState::Queued, 0, std::nullopt}));
  auto due = store::next_due_job(c, 400);
  ASSERT_TRUE(due && *due);
  EXPECT_EQ(**due, (store::DueJob{id, "e1", store::JobKind::Classify, 0}));  // the row keeps its id
}

// Walks two jobs through waiting, due, running and back to the queue.
TEST(ClassifyJobs, DueJobsAndStates) {
  testing_support::TestDb db;
  auto& c = db.conn();
  // An empty queue and an unknown entry are successful answers without a value, not errors.
  EXPECT_EQ(store::next_due_job(c, 1000).value(), std::nullopt);
  EXPECT_EQ(store::get_classify_job(c, "none").value(), std::nullopt);
  ASSERT_TRUE(store::enqueue_job(c, "a", store::JobKind::Classify, 100));
  ASSERT_TRUE(store::enqueue_job(c, "b", store::JobKind::Embed, 200));
  ASSERT_TRUE(c.exec("UPDATE classify_jobs SET next_at = 1001 WHERE entry_id = 'b'"));
  // b was queued later but is due a millisecond after now.
  EXPECT_EQ(store::next_due_job(c, 1000).value()->entry_id, "a");
  // The due time is inclusive. At 1001 both jobs are due and b wins, because it was created at 200
  // and a at 100.
  EXPECT_EQ(store::next_due_job(c, 1001).value()->entry_id, "b");

  const std::string a = store::next_due_job(c, 1000).value()->id;
  ASSERT_TRUE(store::set_job_state(c, a, store::JobState::Running, 1100));
  ASSERT_TRUE(c.exec("UPDATE classify_jobs SET attempts = 2 WHERE entry_id = 'a'"));
  // a is running and b is due only at 1001, so nothing can be taken at 1000.
  EXPECT_EQ(store::next_due_job(c, 1000).value(), std::nullopt);
  ASSERT_TRUE(store::requeue_running_jobs(c));
  // Recovery keeps the two attempts, unlike enqueue_job, which would set them to 0.
  EXPECT_EQ(store::get_classify_job(c, "a").value(),
            (store::ClassifyJobState{store::JobState::Queued, 2, std::nullopt}));
}

// Checkpoints lie 30, 45, 60 and so on minutes after the start. At an age of 67 minutes the latest
// is 60: a job created at 50 is out of date and is queued again, one created at 62 is not.
TEST(ClassifyJobs, LiveEntriesAtTheirCheckpoints) {
  const std::int64_t start = 1'700'000'000'000;
  struct Case {
    const char* name;
    std::int64_t age;                      // now minus the entry's start
    // nullopt means that the entry has no job yet.
    std::optional<const char*> job_state;  // the existing classify job
    // Milliseconds from the entry's start to the creation of its job. The waiting and running jobs
    // use 0, which is before the checkpoint at 30 minutes, so only their state can hold them back.
    std::int64_t job_created_after_start = 0;
    std::uint32_t queued;
  };
  const Case cases[] = {
      {"29 minutes old", 29 * kMin, std::nullopt, 0, 0},
      {"30 minutes old", 30 * kMin, std::nullopt, 0, 1},
      {"job waiting", 40 * kMin, "queued", 0, 0},
      {"job running", 40 * kMin, "running", 0, 0},
      {"done before the 11:00 checkpoint", 67 * kMin, "done", 50 * kMin, 1},
      {"done after the 11:00 checkpoint", 67 * kMin, "done", 62 * kMin, 0},
      {"failed before the checkpoint", 46 * kMin, "failed", 44 * kMin, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    testing_support::TestDb db;
    auto& c = db.conn();
    const std::int64_t now = start + k.age;
    // Ended a minute ago, within the two minutes an entry may be idle.
    add_entry(c, {.id = "live", .started_at = start, .ended_at = now - kMin, .status = "building"});
    // Entries that never qualify: manual, not building, idle for over two minutes.
    add_entry(
        c, {.id = "manual", .started_at = start, .ended_at = now, .status = "building", .source = "manual"});
    add_entry(c, {.id = "pending", .started_at = start, .ended_at = now});
    add_entry(c, {.id = "quiet", .started_at = start, .ended_at = now - 3 * kMin, .status = "building"});
    if (k.job_state)
      testing_support::add_job(c, "j", "live", "classify", *k.job_state, start + k.job_created_after_start);
    auto n = store::enqueue_live_entries(c, now);
    ASSERT_TRUE(n) << n.error();
    EXPECT_EQ(*n, k.queued);
    // Queueing a classify job moves pending entries only, so the live one goes on building.
    EXPECT_EQ(status_of(c, "live"), "building");
  }
  // A clock near the epoch floors the window at 0 instead of wrapping.
  testing_support::TestDb db;
  // The entry ended less than a minute before now and has the right status, so only its age of
  // 59,995 ms keeps it out.
  add_entry(db.conn(), {.id = "x", .started_at = 5, .ended_at = 10, .status = "building"});
  EXPECT_EQ(store::enqueue_live_entries(db.conn(), 60'000).value(), 0u);
}

// Every kind and state reads back from its word; a word of the table that is
// none of them is refused.
TEST(ClassifyJobs, KindAndStateWords) {
  // The words are spelled out again here because they are stored in the database: a renamed or
  // reordered word must fail a test.
  const std::vector<std::string_view> kinds{"classify", "embed"};
  const std::vector<std::string_view> states{"queued", "running", "done", "failed"};
  EXPECT_EQ(std::vector<std::string_view>(store::kJobKindWords.begin(), store::kJobKindWords.end()), kinds);
  EXPECT_EQ(std::vector<std::string_view>(store::kJobStateWords.begin(), store::kJobStateWords.end()),
            states);
  // The cast by index holds only while the enumerators and their word table are in the same order.
  for (std::size_t i = 0; i < kinds.size(); ++i)
    EXPECT_EQ(store::parse_job_kind(kinds[i]).value(), static_cast<store::JobKind>(i));
  for (std::size_t i = 0; i < states.size(); ++i) {
    const auto state = store::parse_job_state(states[i]).value();
    EXPECT_EQ(state, static_cast<store::JobState>(i));
    EXPECT_EQ(store::word(state), states[i]);
  }
  // Words match by exact case, and the error repeats the word as it was given.
  EXPECT_EQ(store::parse_job_kind("Classify").error(), "unknown job kind Classify");
  EXPECT_EQ(store::parse_job_state("paused").error(), "unknown job state paused");
}

}  // namespace
