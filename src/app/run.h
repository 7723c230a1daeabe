// lib::run: the whole life of the desktop program after its entry. Prepares
// the data directory and takes its lock, opens the store, starts the
// background work and the local command socket, runs the main loop on the
// main thread until appQuit, SIGTERM or SIGINT ends it, then shuts down in
// order. Main thread, once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"

namespace lib {

// Builds the main loop; called first, before any thread starts. The desktop
// shell passes one that builds its GLib-backed loop.
using LoopFactory = std::function<std::unique_ptr<MainLoop>()>;

// `args` is the program's argument list, its path first. Answers the exit
// code: 1 when start-up fails, otherwise the code the exit was asked with (0
// for a signal).
int run(const std::vector<std::string>& args, const LoopFactory& make_loop = make_headless_loop);

class App;

// What the desktop shell adds to a run.
struct RunHooks {
  LoopFactory make_loop = make_headless_loop;
  // Main thread, once the store is open and the break machinery restored,
  // before any background thread starts: what those threads will reach (the
  // windows' side of the break machinery).
  std::function<void(const std::shared_ptr<App>&)> prepare;
  // Main thread, once the store, the workers and the socket run and before
  // the main loop does: the windows and the status item.
  std::function<void(const std::shared_ptr<App>&)> started;
  // Main thread, after the main loop ended and before the shutdown.
  std::function<void(const std::shared_ptr<App>&)> stopping;
};
int run(const std::vector<std::string>& args, const RunHooks& hooks);

}  // namespace lib
