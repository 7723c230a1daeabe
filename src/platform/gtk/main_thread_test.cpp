/*
 * Checks that the thread assertion aborts on a foreign thread and lets the recorded one through
 * repeatedly.
 */
#include "platform/gtk/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MainThreadDeathTest, ACallFromAnotherThreadAbortsWhereChecksAreOn) {
  if (!platform::kThreadChecks) GTEST_SKIP() << "release builds compile the check out";
  // The "threadsafe" style runs the statement in a freshly started process, which suits a body
  // that starts a thread of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        platform::record_main_thread();
        platform::assert_main_thread();
        std::thread([] { platform::assert_main_thread(); }).join();
      },
      "main_thread_test.cpp:[0-9]+: .*GTK touched off the main thread");
}

TEST(MainThreadDeathTest, TheRecordingThreadPassesAgainAndAgain) {
  platform::record_main_thread();
  for (int i = 0; i < 3; ++i) platform::assert_main_thread();
  SUCCEED();
}

}  // namespace
