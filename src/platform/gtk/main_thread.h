// Which thread is GTK's: recorded where the toolkit starts, and checked at
// the entry points of the GTK and WebKit wrappers, which may only ever run on
// that thread (other threads post to the main loop). In debug and sanitizer
// builds a call from another thread prints where it came from and aborts; in
// release builds the check compiles to nothing. Any thread may check; one
// thread records, once, before any other thread starts.
#pragma once

#include <source_location>

namespace platform {

#if !defined(NDEBUG) || defined(HOURLARK_SANITIZE)
inline constexpr bool kThreadChecks = true;
#else
inline constexpr bool kThreadChecks = false;
#endif

// Makes the calling thread the main thread. Without it, the first thread that
// checks becomes the main thread (as in tests that drive a wrapper alone).
void record_main_thread();

// Aborts unless called on the main thread.
void check_main_thread(std::source_location where);

inline void assert_main_thread(std::source_location where = std::source_location::current()) {
  if constexpr (kThreadChecks) check_main_thread(where);
}

}  // namespace platform
