#include "platform/gtk/main_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

std::atomic<std::thread::id> main_thread;

}  // namespace

void record_main_thread() { main_thread.store(std::this_thread::get_id()); }

void check_main_thread(std::source_location where) {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected;
  // The first check binds the main thread when nothing recorded one.
  if (main_thread.compare_exchange_strong(expected, self) || expected == self) return;
  std::fprintf(stderr, "%s:%u: %s: GTK touched off the main thread\n", where.file_name(),
               static_cast<unsigned>(where.line()), where.function_name());
  std::abort();
}

}  // namespace platform
