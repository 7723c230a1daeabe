// The JSON of "activity-tick": the day's totals with the open segment, keys in
// the order current, trackedMs, focusMs, breakMs, unreviewed, idleMs,
// idleThresholdMs, captureEnabled, inTrackingHours, trackingActive. Pure; any
// thread.
#pragma once

#include "activity/summaries.h"
#include "util/json_reader.h"

namespace capture {

json::Value activity_tick_json(const activity::ActivityTick& tick);

}  // namespace capture
