// How the invoice commands reach the program's shared state: the store's
// read-write connection and the reading connection, each lent under its own
// lock, the wall clock, and the "entries-changed" notifier. The desktop
// program fills it from AppState; tests fill it with plain connections.
// Commands run on whichever thread calls them (the main thread, or an
// export task's runtime thread); they hold a lease only while they use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "activity/clock.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace invoices {

// The text every invoice command answers when a lock it needs is poisoned.
inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

// A connection lent under its owner's lock; dropping the lease unlocks.
class Lease {
 public:
  Lease(db::Connection& conn, std::shared_ptr<void> hold) : conn_(&conn), hold_(std::move(hold)) {}
  db::Connection& conn() const { return *conn_; }

 private:
  db::Connection* conn_;
  std::shared_ptr<void> hold_;  // the lock guard, released with the last copy
};

using LeaseResult = util::Result<Lease, std::string>;

struct Access {
  // Each answers the lease, or its own lock's text when the lock is poisoned.
  std::function<LeaseResult()> lock_store;
  std::function<LeaseResult()> lock_reader;
  // Called after a successful change, with no lock held.
  std::function<void()> entries_changed = [] {};
  // Unix milliseconds; 0 while the clock reads before 1970.
  std::function<std::int64_t()> now_ms = [] { return std::max<std::int64_t>(0, activity::now_ms()); };
};

}  // namespace invoices
