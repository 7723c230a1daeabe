/*
 * Builds an Access whose two lock functions each turn a held lock guard into a Lease, so the lock
 * lasts as long as the lease.
 */
#include "invoices/app_access.h"

#include <memory>

namespace invoices {

Access access_for(AppState& state, std::function<void()> entries_changed) {
  Access access;
  access.lock_store = [&state]() -> LeaseResult {
    auto guard = state.store.lock(kPoisonedLock);
    if (!guard) return std::unexpected(guard.error());
    // The guard moves to the heap because a Lease can be copied; the copies share it, and the last
    // one to go unlocks.
    auto held = std::make_shared<util::Guarded<activity::ActivityStore>::Guard>(std::move(*guard));
    return Lease((*held)->connection, held);
  };
  access.lock_reader = [&state]() -> LeaseResult {
    auto guard = state.reader.lock(kPoisonedLock);
    if (!guard) return std::unexpected(guard.error());
    auto held = std::make_shared<AppState::ReaderPool::Guard>(std::move(*guard));
    return Lease(held->get(), held);
  };
  // An empty notifier keeps the default that does nothing, so entries_changed can be called
  // without a check.
  if (entries_changed) access.entries_changed = std::move(entries_changed);
  return access;
}

}  // namespace invoices
