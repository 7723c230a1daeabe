#include "app/run.h"

#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "activity/clock.h"
#include "ai/ai_services.h"
#include "app/app.h"
#include "app/app_updater.h"
#include "app/notifiers.h"
#include "app/setup.h"
#include "breaks/break_actions.h"
#include "breaks/restore.h"
#include "capture/capture_loop.h"
#include "platform/desktop_sources.h"
#include "rpc_server/server.h"
#include "settings/paths.h"
#include "updater/restart.h"
#include "updater/updater.h"

namespace lib {

namespace {

namespace fs = std::filesystem;

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// The exit event: a running break ends and the open segment ends now, as
// they would at any quit.
void on_exit(App& app) {
  breaks::finish_at_exit(app);
  bool closed = false;
  {
    auto store = app.state().lock_store();
    if (!store) return print_line(fmt::format("could not close the open segment: {}", store.error()));
    auto r = (*store)->close_open_segment(activity::now_ms());
    if (!r) return print_line(fmt::format("could not close the open segment: {}", r.error()));
    closed = *r;
  }
  if (closed) notify_activity_changed(app);
}

// SIGTERM and SIGINT go to the main loop's wait, never to a default handler on
// some other thread: block them before any thread starts.
void block_exit_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

int run() {
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) link_kelo(executable);

  auto home_data = settings::data_dir();
  if (!home_data) {
    print_line("hourlark: no home directory for the data directory");
    return 1;
  }
  const fs::path data_dir = fs::absolute(*home_data, ec);
  if (auto made = create_data_dir(data_dir); !made) {
    print_line("hourlark: " + made.error());
    return 1;
  }
  // Waits while kelo serves a request offline or another hourlark runs; the
  // descriptor stays open, and the lock held, until the process ends.
  auto lock = lock_data_dir(data_dir);
  if (!lock) {
    print_line("hourlark: " + lock.error());
    return 1;
  }
  auto state = AppState::open(data_dir);
  if (!state) {
    print_line("hourlark: " + state.error());
    return 1;
  }

  block_exit_signals();
  auto app = std::make_shared<App>(std::move(*state), data_dir.string());
  platform::DesktopSources desktop = platform::open_desktop_sources();
  if (auto restored = breaks::restore_runtime(*app, std::move(desktop.chime)); !restored) {
    print_line("hourlark: " + restored.error());
    return 1;
  }
  // The AI runtime is registered before any thread that may wake it starts.
  ai::AiServices ai_services(
      app->state(), data_dir,
      [app = app.get()](std::string_view event, const json::Value& payload) { app->emit(event, payload); });
  app->set_ai_runtime(&ai_services.runtime());
  ai_services.start();
  spawn_rpc_server(app, data_dir.string());
  capture::CaptureLoop capture_loop(*app, {*desktop.foreground, *desktop.idle, *desktop.session},
                                    activity::now_ms);
  std::jthread capture_thread([&capture_loop](std::stop_token stop) {
    try {
      capture_loop.run(stop);
    } catch (const std::exception& e) {
      print_line(fmt::format("capture failed: {}", e.what()));
    }
  });
  app->updater = make_updater(*app);
  std::jthread updater_thread([updater = app->updater](std::stop_token stop) {
    try {
      updater->run_thread(stop);
    } catch (const std::exception& e) {
      print_line(fmt::format("updater failed: {}", e.what()));
    }
  });

  const int code = app->wait_for_exit();
  updater_thread.request_stop();
  updater_thread.join();
  capture_thread.request_stop();
  capture_thread.join();
  on_exit(*app);
  // Detached connection threads may still be inside the store: end without
  // tearing it down under them. The kernel releases the lock and the socket.
  std::fflush(stdout);
  std::fflush(stderr);
  // After an installed update, the last step starts the new program in place
  // of this one.
  updater::restart_if_requested();
  std::_Exit(code);
}

}  // namespace lib
