/*
 * Passes requests from other threads to the main loop, the change-event worker and the listeners:
 * the constructor starts the worker that drains what emit_later posts.
 */
#include "app/app.h"

namespace lib {

App::App(std::unique_ptr<AppState> state, std::string data_dir, MainLoop& loop)
    : state_(std::move(state)), data_dir_(std::move(data_dir)), loop_(loop) {
  workers_.spawn("change-events", [this](std::stop_token stop) { events_.run(stop); });
}

// Runs while events_ and listeners_, which the worker uses, still exist.
App::~App() { workers_.stop_all(); }

void App::request_retention_sweep() {
  if (retention_sweep_) retention_sweep_();
}

void App::request_exit(int code) {
  // Only the first caller passes: request_exit(0) then request_exit(3) leaves 0.
  if (exit_requested_.exchange(true)) return;
  exit_code_.store(code);
  loop_.quit();
}

int App::wait_for_exit() {
  loop_.run();
  return exit_code_.load();
}

void App::emit(std::string_view event, const json::Value& payload) {
  // Copied so that a listener may call listen() or emit() without deadlock.
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(listeners_mutex_);
    listeners = listeners_;
  }
  for (const auto& listener : listeners) listener(event, payload);
}

void App::emit_later(std::string kind, std::function<void()> build) {
  events_.post(std::move(kind), std::move(build));
}

void App::listen(Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(std::move(listener));
}

}  // namespace lib
