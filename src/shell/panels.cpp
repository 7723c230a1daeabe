/*
 * Opens, places and hides the pulse and reminder panels through the shell's web windows. A click
 * on the status item creates the pulse window or toggles it, and the height its page reports comes
 * back through resize_pulse, which may place and show it. Reminder calls arrive through
 * ReminderWindow, which posts them to the main thread; there update_reminder creates or hides the
 * window and place_reminder positions it. The atomic flags in ReminderWindow are set here, so
 * other threads can ask about the window without touching GTK.
 */
#include "shell/panels.h"

#include <chrono>

#include "shell/reminder_placement.h"

namespace shell {

namespace {

// Full monitor bounds, in the order the platform lists them; callers take the first as the main
// monitor.
std::vector<pulse::Monitor> pulse_monitors() {
  std::vector<pulse::Monitor> out;
  for (const auto& m : platform::gtk::monitors()) {
    out.push_back(pulse::Monitor{{static_cast<double>(m.x), static_cast<double>(m.y),
                                  static_cast<double>(m.width), static_cast<double>(m.height)},
                                 static_cast<double>(m.scale)});
  }
  return out;
}

// The monitors as far as windows may use them: the reminder stays clear of
// panels and docks, in the corner the user sees.
std::vector<pulse::Monitor> work_areas() {
  std::vector<pulse::Monitor> out;
  for (const auto& m : platform::gtk::monitors()) {
    // A work area without width or height is unusable, so the whole monitor stands in for it.
    const auto& a = m.workarea.width > 0 && m.workarea.height > 0
                        ? m.workarea
                        : platform::gtk::PixelRect{m.x, m.y, m.width, m.height};
    out.push_back(pulse::Monitor{{static_cast<double>(a.x), static_cast<double>(a.y),
                                  static_cast<double>(a.width), static_cast<double>(a.height)},
                                 static_cast<double>(m.scale)});
  }
  return out;
}

platform::gtk::WindowSpec panel_spec(std::string_view label, const char* title, int width, int height) {
  platform::gtk::WindowSpec spec;
  spec.label = std::string(label);
  spec.title = title;
  spec.width = width;
  spec.height = height;
  spec.min_width = 1;
  spec.min_height = 1;
  spec.panel = true;
  return spec;
}

}  // namespace

void ReminderWindow::update(bool wanted) {
  // The lambda copies the Panels pointer instead of capturing this, so queued work does not depend
  // on the ReminderWindow still existing.
  post_([panels = panels_, wanted] { panels->update_reminder(wanted); });
}

void ReminderWindow::place(double width, double height, bool show) {
  post_([panels = panels_, width, height, show] { panels->place_reminder(width, height, show); });
}

Panels::Panels(lib::App& app, platform::gtk::WebShell& web, Post post)
    : app_(app), web_(web), reminder_(std::make_shared<ReminderWindow>(std::move(post), this)) {}

Panels::~Panels() {
  // The break machinery may still hold the ReminderWindow, and exists() and visible() read these
  // flags without posting, so they must turn false here.
  reminder_->exists_ = false;
  reminder_->visible_ = false;
}

void Panels::click_pulse() {
  const auto monitors = pulse_monitors();
  if (monitors.empty()) return;
  // The indicator tells nobody where its icon is: the panel hangs from the
  // top right corner of the main monitor, where status areas usually are.
  const pulse::Anchor anchor = pulse::synthetic_anchor(monitors.front());
  const bool exists = web_.window(kPulseLabel) != nullptr;
  // The decision changes pulse_ and depends on whether the window exists and is visible now, so
  // both are asked afresh on each click.
  switch (
      pulse::on_click(pulse_, anchor, exists, web_.visible(kPulseLabel), std::chrono::steady_clock::now())) {
    case pulse::Click::Create:
      web_.create_window(panel_spec(kPulseLabel, "Hourlark", static_cast<int>(pulse::kPanelWidth), 360));
      break;
    case pulse::Click::Close:
      web_.hide(kPulseLabel);
      break;
    // Dereferencing the height relies on Show being answered only when pulse_ already holds one.
    case pulse::Click::Show:
      place_pulse(anchor, *pulse_.height);
      web_.present(kPulseLabel);
      break;
    case pulse::Click::AwaitHeight:
      break;
  }
}

void Panels::resize_pulse(double height) {
  if (web_.window(kPulseLabel) == nullptr) return;
  const pulse::Resize r = pulse::on_resize(pulse_, height);
  // A report without a place leaves the window where it is; one with a place but without show
  // moves it and leaves its visibility alone.
  if (!r.place) return;
  place_pulse(*r.place, r.height);
  if (r.show) web_.present(kPulseLabel);
}

void Panels::hide_pulse() { web_.hide(kPulseLabel); }

void Panels::remove_pulse() {
  web_.destroy(kPulseLabel);
  // The state describes the window just destroyed, so it is reset with it; the next click starts
  // without a remembered height or hide time.
  pulse_ = pulse::PulseState{};
}

void Panels::place_pulse(const pulse::Anchor& anchor, double height) {
  const auto monitors = pulse_monitors();
  // Monitors are read again because they may have changed since the click; with none left, a scale
  // of 1 is used.
  const double main_scale = monitors.empty() ? 1.0 : monitors.front().scale;
  const pulse::Placement p =
      pulse::place_panel(anchor, height, monitors, main_scale, web_.scale_factor(kPulseLabel));
  web_.move_resize(kPulseLabel, p.x, p.y, p.width, p.height);
}

void Panels::on_focus_changed(std::string_view label, bool focused) {
  // The panel closes itself when the user clicks elsewhere; the stamp keeps
  // that very click on the status item from opening it again.
  if (label != kPulseLabel || focused || !web_.visible(kPulseLabel)) return;
  pulse_.last_hidden = std::chrono::steady_clock::now();
  web_.hide(kPulseLabel);
}

void Panels::on_visibility_changed(std::string_view label, bool visible) {
  // Only the reminder needs a flag, as other threads ask about it; the pulse panel's visibility is
  // read from web_ on the main thread.
  if (label == kReminderLabel) reminder_->visible_ = visible;
}

void Panels::update_reminder(bool wanted) {
  const bool exists = web_.window(kReminderLabel) != nullptr;
  // Hiding keeps the window and its page, so exists_ stays true and a later request finds the
  // window already there.
  if (!wanted) {
    if (exists) web_.hide(kReminderLabel);
    return;
  }
  if (exists) return;
  // Created hidden: the page's first size report places and shows it.
  platform::gtk::WindowSpec spec = panel_spec(kReminderLabel, "Hourlark reminder", 360, 120);
  spec.accepts_focus = false;
  web_.create_window(spec);
  reminder_->exists_ = true;
}

void Panels::place_reminder(double width, double height, bool show) {
  // A placement that arrives before update_reminder has created the window is dropped, not
  // remembered.
  if (web_.window(kReminderLabel) == nullptr) return;
  std::optional<std::pair<double, double>> pointer;
  if (auto p = platform::gtk::pointer_position()) pointer = std::pair<double, double>(p->first, p->second);
  // The shell:: prefix is needed, since the member of the same name hides the free function.
  const auto placed = shell::place_reminder(width, height, app_.state().settings().notificationPlacement,
                                            work_areas(), pointer);
  if (!placed) return;
  web_.move_resize(kReminderLabel, placed->x, placed->y, placed->width, placed->height);
  if (show) web_.show_passive(kReminderLabel);
}

}  // namespace shell
