// The desktop program's shell on GTK: the windows and their web views (the
// main window and the two panels), the bridge to the command dispatcher, the
// status item with its menu, the save dialog, the window events (close,
// focus) and the delivery of the program's events to every page. Built on the main thread once the store is
// open; lives until the main loop has ended. The lib::Desktop members may be called from any thread (they
// post to the main loop); everything else is main thread only.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/app.h"
#include "commands/dispatcher.h"
#include "platform/gtk/status_host.h"
#include "platform/gtk/status_item.h"
#include "platform/gtk/web_shell.h"
#include "shell/desktop.h"
#include "shell/page_recovery.h"
#include "shell/panels.h"
#include "shell/task_runtime.h"

namespace shell {

struct DesktopOptions {
  bool automation = false;
};

class GtkDesktop final : public lib::Desktop, public platform::gtk::WebShellDelegate {
 public:
  GtkDesktop(lib::AppHandle app, DesktopOptions options);
  ~GtkDesktop() override;

  // lib::Desktop
  void show_main_window() override;
  void resize_pulse_panel(double height) override;
  void hide_pulse_panel() override;
  void set_status_item(bool enabled, const activity::TimerList& timers) override;
  util::Result<std::optional<std::filesystem::path>, std::string> choose_save_path(
      const std::string& title, const std::string& suggested_name,
      const std::vector<platform::SaveFilter>& filters) override;
  bool display_answers() override;

 private:
  // platform::gtk::WebShellDelegate
  void on_command(std::string_view label, std::string name, platform::gtk::MessageArgs args,
                  std::function<void(platform::gtk::MessageReply)> reply) override;
  void on_close_request(std::string_view label) override;
  void on_focus_changed(std::string_view label, bool focused) override;
  void on_visibility_changed(std::string_view label, bool visible) override;
  void on_page_stopped(std::string_view label, std::string_view reason) override;
  void ask_to_reload(std::string_view label);

  // The window operations the shell answers itself, for the windows that may
  // call them; nothing for a name the dispatcher answers.
  std::optional<platform::gtk::MessageReply> shell_command(std::string_view label, std::string_view name);
  void post(std::function<void()> fn);
  void deliver(const std::string& event, const std::string& payload);
  void apply_status_item(bool enabled, const activity::TimerList& timers);
  void refresh_status_item();
  platform::gtk::StatusItemLook status_look(const activity::TimerList& timers);
  // Why capture cannot record, as the store last heard from the capture loop.
  std::string capture_problem() const;
  void on_menu_choice(const std::string& id);

  lib::AppHandle app_;
  // Cleared when the desktop goes away, so that work posted earlier does
  // nothing afterwards.
  std::shared_ptr<GtkDesktop*> self_;
  std::atomic<bool> closing_{false};
  // The screens' queries run here side by side, one per reading connection
  // (AppState::kProgramReaders), beside a PDF or an update check.
  TaskRuntime runtime_{4};
  std::unique_ptr<platform::gtk::WebShell> web_;
  std::unique_ptr<Panels> panels_;
  std::unique_ptr<commands::Dispatcher> dispatcher_;
  std::string icon_dir_;  // empty when the icon files could not be written
  std::unique_ptr<platform::gtk::StatusItem> status_item_;
  std::unique_ptr<platform::gtk::StatusHostWatch> status_host_;
  // The folder of the last file saved through a dialog; the next dialog
  // starts there. Main thread only.
  std::optional<std::filesystem::path> last_save_dir_;
  // Stopped pages (main thread only): the count, the windows whose reloaded
  // page has yet to tell the user, and those waiting for the user's answer.
  PageRecovery recovery_;
  std::set<std::string, std::less<>> restored_;
  std::set<std::string, std::less<>> asking_;
  std::string shown_problem_;  // the capture problem in the status item's title; main thread
};

}  // namespace shell
