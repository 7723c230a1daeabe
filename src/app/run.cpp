#include "app/run.h"

#include <fmt/format.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "activity/clock.h"
#include "ai/ai_services.h"
#include "app/app.h"
#include "app/app_updater.h"
#include "app/notifiers.h"
#include "app/retention.h"
#include "app/second_instance.h"
#include "app/setup.h"
#include "app/shutdown.h"
#include "breaks/break_actions.h"
#include "breaks/restore.h"
#include "capture/capture_loop.h"
#include "platform/desktop_sources.h"
#include "platform/x11/x11_desktop.h"
#include "rpc_server/server.h"
#include "settings/data_dir.h"
#include "settings/paths.h"
#include "updater/restart.h"
#include "updater/updater.h"
#include "util/files.h"

namespace lib {

namespace {

namespace fs = std::filesystem;

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

util::Result<fs::path, std::string> prepare_data_dir() {
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) link_kelo(executable);

  const settings::Places places = settings::places();
  if (!places.data_dir) return std::unexpected(std::string("no home directory for the data directory"));
  const fs::path data_dir = fs::absolute(*places.data_dir, ec);
  if (places.legacy_data_dir) {
    auto moved = move_legacy_data(*places.legacy_data_dir, data_dir);
    if (!moved) return std::unexpected(moved.error());
    if (*moved) print_line(**moved);
  }
  if (auto made = settings::prepare_data_dir(data_dir); !made) return std::unexpected(made.error());
  return data_dir;
}

}  // namespace

int run(const std::vector<std::string>& args, const LoopFactory& make_loop) {
  RunHooks hooks;
  hooks.make_loop = make_loop;
  return run(args, hooks);
}

int run(const std::vector<std::string>& args, const RunHooks& hooks) {
  std::unique_ptr<MainLoop> loop;
  try {
    loop = hooks.make_loop();
  } catch (const std::exception& e) {
    print_line(fmt::format("hourlark: no main loop: {}", e.what()));
    return 1;
  }

  auto data_dir = prepare_data_dir();
  if (!data_dir) {
    print_line("hourlark: " + data_dir.error());
    return 1;
  }
  // A program that already runs for this data directory takes this launch
  // over; otherwise wait while kelo serves a request offline or another
  // hourlark starts. The lock is held until this process ends.
  auto lock = lock_data_dir(*data_dir, [&] { return hand_over_launch(data_dir->string(), args); });
  if (!lock) {
    print_line("hourlark: " + lock.error());
    return 1;
  }
  if (!*lock) return 0;
  // With the lock held no kelo saves settings now: a temporary left beside
  // the settings file is one a killed save left behind.
  (void)util::remove_stale_temporaries(settings::config_dir() / "settings.json");
  auto state = AppState::open(*data_dir);
  if (!state) {
    print_line("hourlark: " + state.error());
    return 1;
  }

  auto app = std::make_shared<App>(std::move(*state), data_dir->string(), *loop);
  platform::DesktopSources desktop = platform::open_desktop_sources();
  if (auto restored = breaks::restore_runtime(*app, std::move(desktop.chime)); !restored) {
    print_line("hourlark: " + restored.error());
    return 1;
  }
  if (hooks.prepare) hooks.prepare(app);
  // The AI runtime is registered before any thread that may wake it starts.
  ai::AiServices ai_services(
      app->state(), *data_dir,
      [app = app.get()](std::string_view event, const json::Value& payload) { app->emit(event, payload); });
  app->set_ai_runtime(&ai_services.runtime());
  ai_services.start([&workers = app->workers()](std::string name, Workers::Body body) {
    workers.spawn(std::move(name), std::move(body));
  });
  auto server = spawn_rpc_server(app, data_dir->string());
  // Once the desktop is gone the program ends as at any quit, unless it was
  // started in the background: then it goes on without one.
  const bool background = is_background_launch(args);
  capture::CaptureLoop capture_loop(
      *app, {*desktop.foreground, *desktop.idle, *desktop.session}, activity::now_ms, desktop.info,
      [app = app.get(), background] {
        if (!background) app->request_exit(0);
      },
      {.open = std::move(desktop.reopen), .interval_ms = capture::reopen_interval_ms()});
  app->workers().spawn("capture", [&capture_loop](std::stop_token stop) { capture_loop.run(stop); });
  // The toolkit cannot outlive its display: the books are closed and the
  // threads stopped as at any quit, then the program ends with 0, or, when it
  // was started in the background, starts again without a desktop.
  platform::x11::on_toolkit_display_loss([&app, &server, background] {
    capture::report_display_gone();
    // The windows went with the display: nothing of theirs is left to close.
    shut_down(*app, std::move(server), [] {});
    if (background) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      std::error_code ec;
      updater::request_restart(fs::read_symlink("/proc/self/exe", ec));
      updater::restart_if_requested();
    }
    std::fflush(nullptr);
    std::exit(0);
  });
  app->updater = make_updater(*app);
  app->workers().spawn("updater",
                       [updater = app->updater](std::stop_token stop) { updater->run_thread(stop); });
  // The retention sweep runs on its own worker: at once, then hourly and
  // whenever the setting changes.
  auto retention = std::make_shared<RetentionSchedule>();
  app->set_retention_sweep([retention] { retention->request(); });
  app->workers().spawn("retention",
                       [app = app.get(), retention](std::stop_token stop) { retention->run(*app, stop); });
  if (hooks.started) hooks.started(app);

  const int code = app->wait_for_exit();
  platform::x11::on_toolkit_display_loss({});
  shut_down(*app, std::move(server), [&] {
    if (hooks.stopping) hooks.stopping(app);
  });
  // After an installed update, the last step starts the new program in place
  // of this one.
  updater::restart_if_requested();
  return code;
}

}  // namespace lib
