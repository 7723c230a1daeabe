#include "app/main_loop.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(HeadlessLoop, RunsPostedWorkInOrderOnItsThreadUntilQuit) {
  auto loop = lib::make_headless_loop();
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  const auto main_thread = std::this_thread::get_id();
  // Posted before run() and from another thread while it runs; the last
  // one asks to quit, from inside the loop.
  loop->post([&] { order.push_back(0); });
  std::thread poster([&] {
    for (int i = 1; i <= 100; ++i)
      loop->post([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    loop->post([&] { loop->quit(); });
  });
  loop->run();
  poster.join();
  ASSERT_EQ(order.size(), 101u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[i], i);
  for (auto id : threads) EXPECT_EQ(id, main_thread);
}

TEST(HeadlessLoop, AFailingTaskIsReportedAndTheLoopGoesOn) {
  auto loop = lib::make_headless_loop();
  bool after = false;
  loop->post([] { throw std::runtime_error("boom"); });
  loop->post([&] {
    after = true;
    loop->quit();
  });
  testing::internal::CaptureStderr();
  loop->run();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "main loop task failed: boom\n");
  EXPECT_TRUE(after);
}

TEST(HeadlessLoop, ExitSignalsEndRun) {
  for (int sig : {SIGTERM, SIGINT}) {
    auto loop = lib::make_headless_loop();
    // Directed at this thread: the loop's handler turns it into a wake-up
    // of run() instead of ending the test program.
    pthread_kill(pthread_self(), sig);
    loop->run();
  }
}

// A caller that waits for the main thread's answer must never wait forever:
// work the loop will not run is destroyed, breaking its promise.
TEST(HeadlessLoop, WorkLeftOrPostedAfterRunIsDroppedUnrun) {
  auto loop = lib::make_headless_loop();
  auto left = std::make_shared<std::promise<void>>();
  auto left_done = left->get_future();
  loop->quit();
  loop->post([p = std::move(left)] { p->set_value(); });
  loop->run();
  auto late = std::make_shared<std::promise<void>>();
  auto late_done = late->get_future();
  loop->post([p = std::move(late)] { p->set_value(); });
  loop->quit();
  for (auto* f : {&left_done, &late_done}) {
    EXPECT_THROW(f->get(), std::future_error);
  }
}

}  // namespace
