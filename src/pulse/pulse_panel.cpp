#include "pulse/pulse_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace pulse {

Anchor synthetic_anchor(const Monitor& m) {
  const double size = kAnchorSize * m.scale;
  return Anchor{.rect = {m.bounds.x + m.bounds.width - size, m.bounds.y, size, size}, .physical = true};
}

Click on_click(PulseState& state, const Anchor& anchor, bool window_exists, bool visible,
               std::chrono::steady_clock::time_point now) {
  if (!window_exists) {
    state.anchor = anchor;
    state.show_pending = true;
    return Click::Create;
  }
  const auto hidden = std::exchange(state.last_hidden, std::nullopt);
  if (visible || (hidden && now - *hidden < kReopenGuard)) return Click::Close;
  state.anchor = anchor;
  if (state.height) return Click::Show;
  state.show_pending = true;
  return Click::AwaitHeight;
}

Resize on_resize(PulseState& state, double height) {
  state.height = clamp_height(height);
  return Resize{
      .place = state.anchor, .height = *state.height, .show = std::exchange(state.show_pending, false)};
}

double clamp_height(double height) {
  if (std::isnan(height)) return kMinHeight;
  return std::clamp(height, kMinHeight, kMaxHeight);
}

Placement place_panel(const Anchor& anchor, double height, const std::vector<Monitor>& monitors,
                      double main_scale, double window_scale) {
  const double to_px = anchor.physical ? 1.0 : main_scale;
  const double x = anchor.rect.x * to_px;
  const double y = anchor.rect.y * to_px;
  const double cx = x + 0.5 * anchor.rect.width * to_px;
  const double yb = y + anchor.rect.height * to_px;

  constexpr double kHuge = std::numeric_limits<double>::max();
  double f = window_scale;
  double left = -kHuge, top = -kHuge, right = kHuge, bottom = kHuge;
  for (const Monitor& m : monitors) {
    const Rect& b = m.bounds;
    if (cx >= b.x && cx < b.x + b.width && y >= b.y && y < b.y + b.height) {
      f = m.scale;
      left = b.x;
      top = b.y;
      right = b.x + b.width;
      bottom = b.y + b.height;
      break;
    }
  }
  const double margin = kMargin * f, width = kPanelWidth * f, gap = kGap * f, h = height * f;
  const double min_x = left + margin;
  const double max_x = std::max(right - width - margin, min_x);
  const double px = std::clamp(cx - width / 2, min_x, max_x);
  const double py = yb + gap + h <= bottom ? yb + gap : std::max(y - gap - h, top + margin);
  return Placement{.x = std::llround(px), .y = std::llround(py), .width = kPanelWidth, .height = height};
}

}  // namespace pulse
