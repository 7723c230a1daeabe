/*
 * Exercises lib::Workers and wait_for_stop with real threads. Bodies record what they saw in
 * locals of the test, and stop_all joins the threads before those locals are read. The cases cover
 * stop order, throwing bodies, thread names and spawning after a stop.
 */
#include "app/workers.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Workers, StopAllEndsWaitingLoopsNewestFirst) {
  // Declared outside the block so that they outlive `workers`, whose threads write to them.
  std::mutex mutex;
  std::vector<std::string> ended;
  std::atomic<int> started{0};
  {
    lib::Workers workers;
    for (std::string name : {"first", "second", "third"}) {
      workers.spawn(name, [&, name](std::stop_token stop) {
        ++started;
        // Without a stop this would wait an hour.
        while (!lib::wait_for_stop(stop, 1h)) {
        }
        // stop_all joins one thread before it asks the next to stop, so the names are added in
        // stop order, not by chance.
        std::lock_guard lock(mutex);
        ended.push_back(name);
      });
    }
    while (started < 3) std::this_thread::yield();
    workers.stop_all();
    EXPECT_EQ(ended, (std::vector<std::string>{"third", "second", "first"}));
  }
}

TEST(Workers, AFailingBodyEndsOnlyItsThreadWithOneLine) {
  lib::Workers workers;
  std::atomic<bool> survivor_stopped{false};
  testing::internal::CaptureStderr();
  workers.spawn("survivor", [&](std::stop_token stop) {
    (void)lib::wait_for_stop(stop, 1h);
    survivor_stopped = stop.stop_requested();
  });
  workers.spawn("thrower", [](std::stop_token) { throw std::runtime_error("disk on fire"); });
  // An int is no std::exception, so this takes the catch-all branch, which has no message to
  // print.
  workers.spawn("odd", [](std::stop_token) { throw 7; });
  workers.stop_all();
  // Read after stop_all has joined the threads, so both lines are already written.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("thrower failed: disk on fire\n"), std::string::npos) << err;
  EXPECT_NE(err.find("odd failed: unknown error\n"), std::string::npos) << err;
  EXPECT_TRUE(survivor_stopped);
}

TEST(Workers, ThreadsCarryTheirNameAndLateOnesStartStopped) {
  lib::Workers workers;
  std::string seen;
  workers.spawn("a-rather-long-worker-name", [&](std::stop_token) {
    // Room for the 15 bytes that Linux keeps and the terminating zero.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen = name;
  });
  workers.stop_all();
  EXPECT_EQ(seen, "a-rather-long-w");

  // The first stop_all left the workers in the stopping state, so this thread's stop is requested
  // as it is spawned.
  bool stopped_at_start = false;
  workers.spawn("late", [&](std::stop_token stop) { stopped_at_start = stop.stop_requested(); });
  workers.stop_all();
  EXPECT_TRUE(stopped_at_start);
}

TEST(Workers, WaitForStopAnswersWhetherStopWasRequested) {
  std::stop_source source;
  EXPECT_FALSE(lib::wait_for_stop(source.get_token(), 0ms));
  source.request_stop();
  // The stop is already requested, so the wait returns at once despite its one-hour limit.
  EXPECT_TRUE(lib::wait_for_stop(source.get_token(), 1h));
}

}  // namespace
