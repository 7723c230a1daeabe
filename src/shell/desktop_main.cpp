#include "shell/desktop_main.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "activity/clock.h"
#include "app/app.h"
#include "app/notifiers.h"
#include "app/run.h"
#include "platform/gtk/app_identity.h"
#include "platform/gtk/main_thread.h"
#include "platform/linux/logind_sleep.h"
#include "platform/x11/x11_desktop.h"
#include "shell/config.h"
#include "shell/gtk_desktop.h"
#include "shell/gtk_main_loop.h"

namespace shell {

namespace {

bool has(const std::vector<std::string>& args, std::string_view flag) {
  return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), flag) != args.end();
}

// Before the machine sleeps the open segment ends now, not at the wake-up.
void close_books_for_sleep(lib::App& app) {
  const std::int64_t now = std::max<std::int64_t>(0, activity::now_ms());
  bool closed = false;
  {
    auto store = app.state().lock_store();
    if (!store) return;
    auto r = (*store)->close_and_end_override(now);
    closed = r && *r;
  }
  if (closed) lib::notify_activity_changed(app);
}

// Where the application icon may lie besides the icon theme: the share
// folder of the prefix the program runs from, then the source tree it was
// built from (a run from the build folder).
std::vector<std::filesystem::path> icon_dirs() {
  std::vector<std::filesystem::path> dirs;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back(exe.parent_path().parent_path() / "share" / "icons");
#ifdef HOURLARK_SOURCE_ICON_DIR
  dirs.emplace_back(HOURLARK_SOURCE_ICON_DIR);
#endif
  return dirs;
}

}  // namespace

int run(const std::vector<std::string>& args) {
  platform::gtk::set_program_identity(kAppId, "Hourlark");
  if (!gtk_init_check(nullptr, nullptr)) return lib::run(args);
  platform::record_main_thread();
  // GTK's start capitalizes the class it takes from the program name; the
  // desktop entry's StartupWMClass names the id as it is.
  gdk_set_program_class(std::string(kAppId).c_str());
  if (!platform::gtk::set_default_icon(kAppId, icon_dirs()))
    std::fputs("application icon not found; windows show the desktop's default\n", stderr);
  // Losing the X server ends the program through its normal shutdown (or
  // leaves it running headless with --background), not from inside GDK.
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) platform::x11::survive_display_loss(gdk_x11_display_get_xdisplay(display));

  const bool background = has(args, "--background");
  DesktopOptions options{.automation = has(args, "--automation")};
  std::unique_ptr<GtkDesktop> desktop;
  std::unique_ptr<platform::linux_session::SleepWatcher> sleep;

  lib::RunHooks hooks;
  hooks.make_loop = [] { return std::make_unique<GtkMainLoop>(); };
  // The windows exist before the threads that show panels and refresh the
  // status item start.
  hooks.prepare = [&](const lib::AppHandle& app) {
    desktop = std::make_unique<GtkDesktop>(app, options);
    app->set_desktop(desktop.get());
  };
  hooks.started = [&](const lib::AppHandle& app) {
    if (app->state().settings().trayEnabled) {
      activity::TimerList timers;
      if (auto store = app->state().timers.lock(kLockPoisoned)) {
        if (auto list = activity::list_timers(**store)) timers = std::move(*list);
      }
      desktop->set_status_item(true, timers);
    }
    auto watcher = platform::linux_session::SleepWatcher::start([app] { close_books_for_sleep(*app); });
    if (watcher) {
      sleep = std::move(*watcher);
    } else {
      std::fputs(fmt::format("sleep watch unavailable: {}\n", watcher.error()).c_str(), stderr);
    }
    if (!background) desktop->show_main_window();
  };
  hooks.stopping = [&](const lib::AppHandle& app) {
    sleep.reset();
    app->set_desktop(nullptr);
    desktop.reset();
  };
  return lib::run(args, hooks);
}

}  // namespace shell
