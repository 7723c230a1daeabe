// Runs a command's store work under one of AppState's locks: the lock is
// held only for `body`, and a poisoned lock answers the command's text
// ("poisoned lock: another task failed inside" unless the command has its
// own). Any thread; callers hold no other lock of AppState.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "state/app_state.h"

namespace commands {

// `guarded` is a util::Guarded or the reader pool (util::GuardedPool).
template <class G, class F>
auto locked(G& guarded, F&& body, std::string_view poisoned = kLockPoisoned)
    -> decltype(body(*std::declval<typename G::Guard&>())) {
  auto guard = guarded.lock(poisoned);
  if (!guard) return std::unexpected(std::move(guard).error());
  return body(**guard);
}

// Milliseconds as the store takes them: values beyond the signed range are
// the largest signed value.
inline std::int64_t as_signed_ms(std::uint64_t ms) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return ms > max ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(ms);
}

}  // namespace commands
