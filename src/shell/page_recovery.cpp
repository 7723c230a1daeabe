/*
 * Keeps a sliding window of stop times per label, beside a total that neither ageing nor forget()
 * reduces.
 */
#include "shell/page_recovery.h"

namespace shell {

PageRecovery::Step PageRecovery::stopped(std::string_view label, Clock::time_point now) {
  auto it = records_.find(label);
  if (it == records_.end()) it = records_.emplace(std::string(label), Record{}).first;
  Record& r = it->second;
  ++r.total;
  // The new stop goes in before old ones are dropped, so it counts towards kLimit; one exactly 60
  // seconds old is dropped.
  r.recent.push_back(now);
  while (!r.recent.empty() && now - r.recent.front() >= kWindow) r.recent.pop_front();
  return static_cast<int>(r.recent.size()) >= kLimit ? Step::Ask : Step::Reload;
}

void PageRecovery::forget(std::string_view label) {
  if (auto it = records_.find(label); it != records_.end()) it->second.recent.clear();
}

int PageRecovery::total(std::string_view label) const {
  auto it = records_.find(label);
  return it == records_.end() ? 0 : it->second.total;
}

}  // namespace shell
