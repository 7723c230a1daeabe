// What the capture thread observes once a second, and the snapshot of the
// store's capture state that summaries and status replies read. Plain values;
// any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "activity/segment.h"

namespace activity {

struct CaptureSample {
  std::string app;    // frontmost application's name
  std::string title;  // focused window's title; may be empty
  std::optional<std::string> bundle_id;
  std::optional<std::string> url;     // the browser's address (web addresses only)
  std::optional<std::string> domain;  // host of `url`
  // The frontmost application keeps the display awake (a video, a
  // presentation): the user counts as present however long input is idle.
  bool present = false;

  bool operator==(const CaptureSample&) const = default;
};

struct CaptureStatus {
  std::optional<std::uint64_t> summary_since;
  std::optional<OpenSegment> current;
  std::uint64_t idle_threshold_ms = 0;
  std::uint64_t idle_ms = 0;
  bool capture_enabled = false;
  bool in_tracking_hours = false;
  bool tracking_active = false;
  // The desktop family that reads the window in front ("X11", "wlroots",
  // "KWin", "GNOME extension"); empty when none can.
  std::string capture_source;
  // Why nothing is recorded although capture may be on, in the words every
  // status place shows ("capture unavailable: …", "not recording: the disk is
  // full"); empty while recording works.
  std::string capture_problem;
};

// The idle break the store opens when the user is away.
inline constexpr const char* kIdleApp = "Idle";
inline constexpr const char* kIdleTitle = "No activity";
inline constexpr const char* kIdleLabel = "Idle";

// A switch to another application counts only once it has been in front this
// long; brief glances at another window do not split the segment.
inline constexpr std::uint64_t kSwitchSettleMs = 20'000;

// Same application when the names match and the bundle identifiers do not
// contradict each other (both present and different).
bool same_app(const std::string& app, const std::optional<std::string>& bundle_id,
              const CaptureSample& sample);

}  // namespace activity
