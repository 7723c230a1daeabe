/*
 * Runs the stopwatch operations against a test database through two connections to one file: the
 * store's own, and the one tests use to read or plant settings and rows. Time is simulated by
 * moving the store's monotonic base, so no test sleeps. Because real time still passes between
 * calls, measured runs are checked against a lower bound, and in places an upper one, rather than
 * an exact value.
 */
#include "activity/timers.h"

#include <gtest/gtest.h>

#include "activity/kv_settings.h"
#include "testing/test_db.h"

namespace activity {
namespace {

using namespace std::chrono_literals;

// Members are built in order of declaration, so `db` must stay before `timers`, which opens its
// path. In reverse, the stopwatch connection is closed before the database goes.
class TimersTest : public ::testing::Test {
 protected:
  testing_support::TestDb db;
  TimerStore timers = TimerStore::with_connection(*db::Connection::open(db.path()));

  // Lets `ms` pass on the stopwatch clock without sleeping.
  void advance(std::chrono::milliseconds ms) { timers.base_instant -= ms; }

  // ASSERT macros need a function returning void, so this uses EXPECT and hands back a default
  // Timer for an empty list instead of reading its front.
  Timer only(const TimerList& list) {
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? Timer{} : list.front();
  }
};

TEST_F(TimersTest, FirstStopwatchIsT1AndCounterMovesOn) {
  auto list = create_timer(timers, "  Client call \t");
  ASSERT_TRUE(list) << list.error();
  Timer t = only(*list);
  EXPECT_EQ(t.id, "t1");
  EXPECT_EQ(t.label, "Client call");
  EXPECT_EQ(t.accumulated_ms, 0);
  EXPECT_FALSE(t.started_at);
  // Read through the other connection, which shows that the store's write has reached the file.
  EXPECT_EQ(read_setting(db.conn(), "timer_next_id"), "2");

  list = create_timer(timers, "Second");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].id, "t2");
  EXPECT_EQ(read_setting(db.conn(), "timer_next_id"), "3");
}

TEST_F(TimersTest, BlankLabelsAreRefused) {
  // The last label holds a no-break space and an em space, so trimming has to know Unicode blanks
  // and not just ASCII ones.
  for (std::string_view label : {"", "   ", "\t\n", "\u00a0\u2003"}) {
    auto created = create_timer(timers, label);
    ASSERT_FALSE(created) << "label [" << label << "]";
    EXPECT_EQ(created.error(), "a tracker needs a name");
  }
  EXPECT_FALSE(read_setting(db.conn(), "timer_next_id")) << "a refused label must not use up a number";
  // Makes t1 exist, so the two renames below cover both an unknown and a known id.
  ASSERT_TRUE(create_timer(timers, "Real"));
  // The label is checked before the id is looked up.
  EXPECT_EQ(rename_timer(timers, "t9", " ").error(), "a tracker needs a name");
  EXPECT_EQ(rename_timer(timers, "t1", " ").error(), "a tracker needs a name");
}

TEST_F(TimersTest, CounterValuesThatAreNotPlainNumbersRestartAtOne) {
  struct Case {
    const char* stored;
    const char* expected_id;
  };
  // 18446744073709551616 is 2^64, one more than the largest unsigned 64-bit value. A single
  // leading plus is accepted, so "+7" gives 7, while a lone "+" leaves no digits.
  const Case cases[] = {
      {"abc", "t1"},
      {"-3", "t1"},
      {"", "t1"},
      {"+", "t1"},
      {" 5", "t1"},
      {"5 ", "t1"},
      {"18446744073709551616", "t1"},  // does not fit 64 bits
      {"+7", "t7"},
      {"42", "t42"},
  };
  for (const auto& c : cases) {
    // Several cases produce t1 again, which would clash with the row left by the case before.
    ASSERT_TRUE(db.conn().execute("DELETE FROM timers"));
    ASSERT_TRUE(write_setting(db.conn(), "timer_next_id", c.stored));
    auto list = create_timer(timers, "x");
    ASSERT_TRUE(list) << c.stored << ": " << list.error();
    EXPECT_EQ(only(*list).id, c.expected_id) << "counter [" << c.stored << "]";
  }
}

// "junk" is read as 1, so the counter is set to 2 and the insert of t1 then fails on the existing
// row. The retry reads 2 and succeeds, which works only because the counter is written before the
// insert.
TEST_F(TimersTest, CounterPointingAtAnExistingIdFailsOnceThenMovesOn) {
  ASSERT_TRUE(create_timer(timers, "first"));
  ASSERT_TRUE(write_setting(db.conn(), "timer_next_id", "junk"));
  auto clash = create_timer(timers, "second");
  ASSERT_FALSE(clash);
  EXPECT_NE(clash.error().text.find("UNIQUE constraint failed"), std::string::npos) << clash.error();
  EXPECT_EQ(read_setting(db.conn(), "timer_next_id"), "2");
  auto retry = create_timer(timers, "second");
  ASSERT_TRUE(retry) << retry.error();
  EXPECT_EQ(retry->back().id, "t2");
}

TEST_F(TimersTest, StartPauseAndResetFollowTheStopwatchClock) {
  ASSERT_TRUE(create_timer(timers, "work"));
  auto started = start_timer(timers, "t1");
  ASSERT_TRUE(started);
  // The later start must leave this value alone; a replaced start would lose the first 2000 ms of
  // the run.
  const std::int64_t first_start = *only(*started).started_at;

  advance(2000ms);
  // Starting a running stopwatch changes nothing.
  EXPECT_EQ(*only(*start_timer(timers, "t1")).started_at, first_start);

  advance(3000ms);
  Timer paused = only(*pause_timer(timers, "t1"));
  EXPECT_FALSE(paused.started_at);
  // The run is 2000 + 3000 = 5000 ms plus the real time between the calls, for which the upper
  // bound leaves one second.
  EXPECT_GE(paused.accumulated_ms, 5000);
  EXPECT_LT(paused.accumulated_ms, 6000);

  // Pausing a stopped stopwatch changes nothing.
  advance(4000ms);
  // The 4000 ms that passed while stopped must not be added.
  EXPECT_EQ(only(*pause_timer(timers, "t1")).accumulated_ms, paused.accumulated_ms);

  // Started again so that the reset meets a running stopwatch, not a paused one.
  ASSERT_TRUE(start_timer(timers, "t1"));
  Timer reset = only(*reset_timer(timers, "t1"));
  EXPECT_EQ(reset.accumulated_ms, 0);
  EXPECT_FALSE(reset.started_at) << "reset stops a running stopwatch";
}

TEST_F(TimersTest, WallClockChangesDuringARunDoNotCount) {
  ASSERT_TRUE(create_timer(timers, "work"));
  ASSERT_TRUE(start_timer(timers, "t1"));
  // The wall clock is read only at opening: whatever it does afterwards,
  // a run lasts what the monotonic clock says.
  advance(1500ms);
  Timer paused = only(*pause_timer(timers, "t1"));
  EXPECT_GE(paused.accumulated_ms, 1500);
  EXPECT_LT(paused.accumulated_ms, 2500);

  // A monotonic clock behind its base adds nothing rather than going back.
  timers.base_instant = std::chrono::steady_clock::now() + 10s;
  // With the base ten seconds ahead the elapsed time is negative, and now_ms returns base_ms
  // unchanged.
  EXPECT_EQ(timers.now_ms(), timers.base_ms);
}

TEST_F(TimersTest, UnknownIdsAnswerNoTracker) {
  ASSERT_TRUE(create_timer(timers, "work"));
  using Op = std::function<db::Result<TimerList>(TimerStore&)>;
  // Each operation takes the same unknown id; t1 exists, so the error is about the id and not an
  // empty table.
  const std::pair<const char*, Op> ops[] = {
      {"start", [](TimerStore& s) { return start_timer(s, "t9"); }},
      {"pause", [](TimerStore& s) { return pause_timer(s, "t9"); }},
      {"reset", [](TimerStore& s) { return reset_timer(s, "t9"); }},
      {"rename", [](TimerStore& s) { return rename_timer(s, "t9", "new"); }},
      {"delete", [](TimerStore& s) { return delete_timer(s, "t9"); }},
  };
  for (const auto& [name, op] : ops) {
    auto r = op(timers);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), "no tracker with id t9") << name;
  }
  EXPECT_EQ(get_timer(timers, "t9").error(), "no tracker with id t9");
  // None of the failed operations added or removed a row.
  EXPECT_EQ(list_timers(timers)->size(), 1u);
}

TEST_F(TimersTest, RenameKeepsStateAndDeleteRemoves) {
  ASSERT_TRUE(create_timer(timers, "old"));
  ASSERT_TRUE(start_timer(timers, "t1"));
  Timer renamed = only(*rename_timer(timers, "t1", "  new name "));
  EXPECT_EQ(renamed.label, "new name");
  EXPECT_TRUE(renamed.started_at);

  auto deleted = delete_timer(timers, "t1");
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->empty());
  // delete_timer reports a second delete as an error; remove_timer below accepts it and returns
  // the list.
  EXPECT_EQ(delete_timer(timers, "t1").error(), "no tracker with id t1");
  // For the commands a stopwatch that is gone is deleted already.
  auto again = remove_timer(timers, "t1");
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->empty());
  // Numbers are never handed out again.
  EXPECT_EQ(only(*create_timer(timers, "again")).id, "t2");
}

TEST_F(TimersTest, ListIsOldestFirstWithTiesByIdText) {
  // Inserted directly because create_timer takes created_at from the clock, and this test needs
  // exact ties.
  ASSERT_TRUE(db.conn().exec(R"sql(
    INSERT INTO timers (id, label, accumulated_ms, started_at, created_at) VALUES
      ('t2', 'b', 0, NULL, 100), ('t10', 'c', 0, NULL, 100), ('t1', 'a', 0, NULL, 200);
  )sql"));
  auto list = list_timers(timers);
  ASSERT_TRUE(list);
  std::vector<std::string> ids;
  for (const auto& t : *list) ids.push_back(t.id);
  // t10 and t2 share created_at 100 and compare as text, where "1" sorts before "2". t1 was
  // created later, at 200, so it comes last despite its id.
  EXPECT_EQ(ids, (std::vector<std::string>{"t10", "t2", "t1"}));
}

TEST_F(TimersTest, RunningStopwatchAndCounterSurviveReopening) {
  ASSERT_TRUE(create_timer(timers, "long task"));
  ASSERT_TRUE(start_timer(timers, "t1"));
  const std::int64_t started = *only(*list_timers(timers)).started_at;

  // The second store reads both clocks anew. Only the file carries the state over: started_at is
  // stored as an absolute time, so the new store can measure the run from it.
  TimerStore reopened = TimerStore::with_connection(*db::Connection::open(db.path()));
  reopened.base_instant -= 4000ms;  // time passes after the restart
  Timer still = only(*list_timers(reopened));
  EXPECT_EQ(still.started_at, started);
  Timer paused = only(*pause_timer(reopened, "t1"));
  EXPECT_GE(paused.accumulated_ms, 4000);
  // The next number comes from the stored counter, not from anything the first store held in
  // memory.
  EXPECT_EQ(create_timer(reopened, "next")->back().id, "t2");
}

}  // namespace
}  // namespace activity
