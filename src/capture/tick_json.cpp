/*
 * Turns one activity tick into a JSON object in which each key is present every time: a missing
 * segment, an empty capture source and an empty capture problem become null instead of being left
 * out.
 */
#include "capture/tick_json.h"

#include "activity/history/entry_json.h"

namespace capture {

json::Value activity_tick_json(const activity::ActivityTick& t) {
  json::Value o = json::Value::object();
  // The explicit json::Value gives both branches one type.
  o["current"] = t.current ? commands::segment_json(*t.current) : json::Value(nullptr);
  o["trackedMs"] = t.tracked_ms;
  o["focusMs"] = t.focus_ms;
  o["breakMs"] = t.break_ms;
  o["unreviewed"] = t.unreviewed;
  o["idleMs"] = t.idle_ms;
  o["idleThresholdMs"] = t.idle_threshold_ms;
  o["captureEnabled"] = t.capture_enabled;
  o["inTrackingHours"] = t.in_tracking_hours;
  o["trackingActive"] = t.tracking_active;
  o["captureSource"] = t.capture_source.empty() ? json::Value(nullptr) : json::Value(t.capture_source);
  o["captureProblem"] = t.capture_problem.empty() ? json::Value(nullptr) : json::Value(t.capture_problem);
  return o;
}

}  // namespace capture
