// Test support: direct access to ActivityStore's private capture state, to set
// up states that only many capture ticks would reach (a pending switch, forced
// tracking, an open segment without its row). Tests only; the caller holds
// whatever lock guards the store.
#pragma once

#include <cstdint>
#include <optional>

#include "activity/activity_store.h"

namespace activity {

struct CaptureStateAccess {
  static std::optional<OpenSegment>& current(ActivityStore& s) { return s.current_; }
  static std::optional<CaptureSample>& pending_sample(ActivityStore& s) { return s.pending_sample_; }
  static bool& capture_enabled(ActivityStore& s) { return s.capture_enabled_; }
  static bool& tracking_forced(ActivityStore& s) { return s.tracking_forced_; }
  static std::uint64_t& last_idle_ms(ActivityStore& s) { return s.last_idle_ms_; }
};

}  // namespace activity
