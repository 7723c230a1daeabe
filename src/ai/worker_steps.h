// Helpers shared by the AI worker's steps: the console line, the store lock
// around one short step, and the time constants. Worker thread only.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "state/app_state.h"

namespace ai::worker {

inline constexpr std::int64_t kDayMs = 86'400'000;

// One line on standard error.
void print_line(const std::string& line);

// Runs `step` on the store under AppState's store lock; a poisoned lock
// answers "poisoned lock: another task failed inside".
template <class F>
auto with_store(AppState& state, F&& step) -> std::invoke_result_t<F, activity::ActivityStore&> {
  auto store = state.store.lock(kLockPoisoned);
  if (!store) return std::unexpected(store.error());
  return step(**store);
}

}  // namespace ai::worker
