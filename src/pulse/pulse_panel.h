// The pulse panel's placement and state: a 320-point panel hung under the
// status item, kept inside its monitor. The indicator reports no position for
// its icon, so the anchor is a synthetic one at the top right corner of the
// monitor. Pure functions and plain state; PulseState is guarded by its
// owner's lock and used on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace pulse {

inline constexpr double kPanelWidth = 320;
inline constexpr double kMargin = 8;
inline constexpr double kGap = 6;
inline constexpr double kMinHeight = 1;
inline constexpr double kMaxHeight = 2000;
// The size of the stand-in for the status item's icon, in logical points.
inline constexpr double kAnchorSize = 24;

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// A monitor: bounds in physical pixels and its scale factor.
struct Monitor {
  Rect bounds;
  double scale = 1;
};

// The status item's rectangle, in physical pixels or logical points.
struct Anchor {
  Rect rect;
  bool physical = true;
};

struct Placement {
  std::int64_t x = 0;  // physical pixels, rounded half away from zero
  std::int64_t y = 0;
  double width = kPanelWidth;  // logical points
  double height = 0;
  bool operator==(const Placement&) const = default;
};

struct PulseState {
  std::optional<double> height;
  std::optional<Anchor> anchor;
  std::optional<std::chrono::steady_clock::time_point> last_hidden;
  bool show_pending = false;
};

// A click that arrives this soon after the panel hid itself (it lost the
// focus to that very click) leaves it closed.
inline constexpr std::chrono::milliseconds kReopenGuard{300};

// What a click on the status item (its "Show pulse" item) does to the panel.
enum class Click {
  Create,       // no window yet: create it hidden; its first height shows it
  Close,        // hide the panel
  Show,         // place it under the anchor with the known height and show it
  AwaitHeight,  // show it once its page reports a height
};

// Decides a click and updates the state: stores the anchor, consumes the
// last-hide stamp, sets the pending show.
Click on_click(PulseState& state, const Anchor& anchor, bool window_exists, bool visible,
               std::chrono::steady_clock::time_point now);

// The page reported its height: stores it clamped and consumes the pending
// show. `place` is set when the panel has an anchor to hang from.
struct Resize {
  std::optional<Anchor> place;
  double height = 0;
  bool show = false;
};
Resize on_resize(PulseState& state, double height);

Anchor synthetic_anchor(const Monitor& monitor);
double clamp_height(double height);
// `main_scale` converts a logical anchor; `window_scale` is used when no
// monitor holds the anchor (the bounds are then unlimited).
Placement place_panel(const Anchor& anchor, double height, const std::vector<Monitor>& monitors,
                      double main_scale, double window_scale);

}  // namespace pulse
