// The running desktop program as its threads reach it: the shared state, the
// data directory, the main loop, the background workers, the in-process event
// listeners and the exit request. One per process, built by lib::run once the
// store is open and shared through AppHandle (a counted handle) by every
// thread that needs it. Any thread; the main loop and every worker end before
// it does.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_queue.h"
#include "app/main_loop.h"
#include "app/workers.h"
#include "state/app_state.h"
#include "util/json_reader.h"

namespace breaks {
struct Shared;
}
namespace updater {
class Updater;
}
namespace ai {
class AiRuntime;
}

namespace lib {

class Desktop;

class App {
 public:
  // An event as the windows would receive it: its name and JSON payload.
  using Listener = std::function<void(std::string_view event, const json::Value& payload)>;

  // `loop` outlives the App.
  App(std::unique_ptr<AppState> state, std::string data_dir, MainLoop& loop);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  AppState& state() { return *state_; }
  // The absolute data directory, as text.
  const std::string& data_dir() const { return data_dir_; }
  MainLoop& loop() { return loop_; }
  // The background threads that live as long as the program runs.
  Workers& workers() { return workers_; }

  // Asks the main loop to end the program with `code`; the first request
  // wins. Never blocks.
  void request_exit(int code);
  // On the main thread: runs the main loop until an exit is requested or
  // SIGTERM or SIGINT arrives, and answers the exit code (0 for a signal).
  int wait_for_exit();

  // Broadcast: delivers the event to every listener, on the calling thread.
  void emit(std::string_view event, const json::Value& payload);
  // Runs `build` (which builds an event and emits it) later on the
  // change-event thread, so the caller, a request that is about to answer,
  // never waits for it; see EventQueue for the merging of a burst.
  void emit_later(std::string kind, std::function<void()> build);
  void listen(Listener listener);

  // The break machinery, registered at start-up before any thread starts;
  // null until then (the break step and break commands then do nothing).
  std::shared_ptr<breaks::Shared> breaks;
  // The updater, built at start-up before any thread starts; null in tests
  // that need none (the update commands then answer "not available yet").
  std::shared_ptr<updater::Updater> updater;
  // The AI runtime, registered once at start-up before any thread runs;
  // null until then (and in programs without the AI side).
  void set_ai_runtime(ai::AiRuntime* runtime) { ai_runtime_ = runtime; }
  ai::AiRuntime* ai_runtime() const { return ai_runtime_; }
  // The desktop shell's services (windows, status item, dialogs); none
  // headless. Set and cleared on the main thread while no command runs.
  Desktop* desktop() const { return desktop_.load(); }
  void set_desktop(Desktop* desktop) { desktop_.store(desktop); }

  // Asks the retention worker for a sweep; never waits. Without a worker
  // (tests) nothing happens.
  void request_retention_sweep();
  // Main thread, before any other thread may ask: how to ask the worker.
  void set_retention_sweep(std::function<void()> request) { retention_sweep_ = std::move(request); }

 private:
  std::unique_ptr<AppState> state_;
  std::string data_dir_;
  MainLoop& loop_;
  EventQueue events_;
  Workers workers_;
  std::atomic<bool> exit_requested_{false};
  std::atomic<int> exit_code_{0};
  std::mutex listeners_mutex_;
  std::vector<Listener> listeners_;
  ai::AiRuntime* ai_runtime_ = nullptr;
  std::atomic<Desktop*> desktop_{nullptr};
  std::function<void()> retention_sweep_;
};

using AppHandle = std::shared_ptr<App>;

}  // namespace lib
