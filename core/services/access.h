// How the typed operations reach AppState: anything that writes, or needs the
// capture state, runs on the store under its lock; queries that change
// nothing run on the reading connection, never under the store lock, so a
// capture tick does not wait behind them. Each helper holds its one lock for
// the body only. Any thread; the caller holds no lock of AppState.
#pragma once

#include <utility>

#include "services/error.h"
#include "state/app_state.h"
#include "util/try.h"

namespace services {

[[nodiscard]] inline auto lock_reader(AppState& state) { return lock(state.reader); }

// Runs `body` on the locked store; its store error becomes Failed.
template <class F>
auto on_store(AppState& state, F body)
    -> Result<typename decltype(body(std::declval<activity::ActivityStore&>()))::value_type> {
  auto store = TRY(lock(state.store));
  return or_failed(body(*store));
}

// Runs `body` on the locked reading connection; its store error becomes Failed.
template <class F>
auto on_reader(AppState& state, F body)
    -> Result<typename decltype(body(std::declval<db::Connection&>()))::value_type> {
  auto reader = TRY(lock_reader(state));
  return or_failed(body(*reader));
}

}  // namespace services
