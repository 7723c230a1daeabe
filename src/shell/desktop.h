// What the desktop shell offers the rest of the program: the windows, the
// status item and the native dialogs, behind one narrow interface so that
// commands, settings and the socket's hooks never touch GTK themselves and
// tests can use a fake. Headless there is none. Every member may be called
// from any thread: window and status-item work is posted to the main loop
// and never waited for; only the dialog waits for its answer, so it must not
// be called on the main thread or with any of the program's locks held.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "activity/timers.h"
#include "platform/save_filter.h"
#include "util/result.h"

namespace lib {

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Shows, unminimizes and raises the main window.
  virtual void show_main_window() = 0;
  // The pulse panel's page reported its height: the panel is sized and
  // placed (and shown when a click waits for it). Nothing without a panel.
  virtual void resize_pulse_panel(double height) = 0;
  // Hides the pulse panel, if there is one.
  virtual void hide_pulse_panel() = 0;
  // Creates the status item from the stopwatch list, or removes it (and the
  // pulse panel with it). Creating an existing item or removing a missing one
  // does nothing.
  virtual void set_status_item(bool enabled, const activity::TimerList& timers) = 0;
  // Asks the user where to save a file in a dialog titled by the task
  // ("Export invoice PDF"), offering the named file types: the chosen path,
  // nothing when cancelled, or the dialog's error text. Blocks; never on the
  // main thread.
  virtual util::Result<std::optional<std::filesystem::path>, std::string> choose_save_path(
      const std::string& title, const std::string& suggested_name,
      const std::vector<platform::SaveFilter>& filters) = 0;
  // True when the X11 display the program runs on answers.
  virtual bool display_answers() = 0;
};

}  // namespace lib
