// The running desktop program as its threads reach it: the shared state, the
// data directory, the in-process event listeners and the exit request. One
// per process, built by lib::run once the store is open and shared through
// AppHandle (a counted handle) by every thread that needs it. Any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

class App {
 public:
  // An event as the windows would receive it: its name and JSON payload.
  using Listener = std::function<void(std::string_view event, const json::Value& payload)>;

  App(std::unique_ptr<AppState> state, std::string data_dir);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  AppState& state() { return *state_; }
  // The absolute data directory, as text.
  const std::string& data_dir() const { return data_dir_; }

  // Asks the main loop to end the program with `code`; the first request
  // wins. Never blocks.
  void request_exit(int code);
  // On the main thread: waits until an exit is requested or SIGTERM or SIGINT
  // arrives (which the caller has blocked in every thread), and answers the
  // exit code (0 for a signal).
  int wait_for_exit();

  // Broadcast: delivers the event to every listener, on the calling thread.
  void emit(std::string_view event, const json::Value& payload);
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

 private:
  std::unique_ptr<AppState> state_;
  std::string data_dir_;
  int exit_event_fd_ = -1;
  std::atomic<bool> exit_requested_{false};
  std::atomic<int> exit_code_{0};
  std::mutex listeners_mutex_;
  std::vector<Listener> listeners_;
  ai::AiRuntime* ai_runtime_ = nullptr;
};

using AppHandle = std::shared_ptr<App>;

}  // namespace lib
