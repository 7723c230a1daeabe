// The two small windows beside the main one: the pulse panel, which drops
// from the status item (its "Show pulse" item) under a stand-in for the
// icon at the top right of the main monitor and hides when it loses the
// focus, and the reminder panel, which the break machinery shows and hides
// from any thread and which never takes the focus. Both load the embedded
// interface, whose page reports its size. Owned by the GTK shell; main
// thread, except the reminder panel's interface (see ReminderWindow).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "app/app.h"
#include "breaks/shared.h"
#include "platform/gtk/web_shell.h"
#include "pulse/pulse_panel.h"

namespace shell {

inline constexpr std::string_view kPulseLabel = "pulse";
inline constexpr std::string_view kReminderLabel = "reminder";

// Runs a function on the main thread later, and not at all once the shell
// is gone. Any thread; never waits.
using Post = std::function<void(std::function<void()>)>;

class Panels;

// The break machinery's side of the reminder window. Any thread: the window
// work is posted to the main loop; the answers come from flags that the main
// thread keeps. Outlives the shell (the break machinery holds it); after the
// shell is gone every call does nothing.
class ReminderWindow final : public breaks::ReminderPanel {
 public:
  ReminderWindow(Post post, Panels* panels) : post_(std::move(post)), panels_(panels) {}
  void update(bool wanted) override;
  void place(double width, double height, bool show) override;
  bool exists() override { return exists_.load(); }
  bool visible() override { return visible_.load(); }

 private:
  friend class Panels;
  Post post_;
  Panels* panels_;  // used only by posted work, which runs while it lives
  std::atomic<bool> exists_{false};
  std::atomic<bool> visible_{false};
};

class Panels {
 public:
  Panels(lib::App& app, platform::gtk::WebShell& web, Post post);
  ~Panels();
  Panels(const Panels&) = delete;
  Panels& operator=(const Panels&) = delete;

  // A click on the status item: opens or closes the pulse panel.
  void click_pulse();
  void resize_pulse(double height);
  void hide_pulse();
  // The status item went away: the panel's window and state go with it.
  void remove_pulse();

  // Window events of the shell.
  void on_focus_changed(std::string_view label, bool focused);
  void on_visibility_changed(std::string_view label, bool visible);

  std::shared_ptr<breaks::ReminderPanel> reminder() const { return reminder_; }

 private:
  friend class ReminderWindow;
  void update_reminder(bool wanted);
  void place_reminder(double width, double height, bool show);
  void place_pulse(const pulse::Anchor& anchor, double height);

  lib::App& app_;
  platform::gtk::WebShell& web_;
  pulse::PulseState pulse_;  // main thread only
  std::shared_ptr<ReminderWindow> reminder_;
};

}  // namespace shell
