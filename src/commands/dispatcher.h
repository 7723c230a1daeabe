// The dispatcher of the web interface's commands: finds the command by its
// exact name, runs it on the main thread or hands it to the asynchronous
// runtime, and answers the page exactly once. The bridge calls `dispatch` on
// the main thread for every message that carried the invoke key; the answer
// callback is always called on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/call.h"
#include "commands/registry.h"

namespace commands {

// "Command {name} not found", with the name as sent.
std::string not_found_text(std::string_view name);

// Where asynchronous commands run and how their answers come back.
struct Runtime {
  // Runs the task on a runtime thread (never the main thread).
  std::function<void(std::function<void()>)> spawn;
  // Runs the function on the main thread, later; never waits.
  std::function<void(std::function<void()>)> to_main;
};

using Respond = std::function<void(Answer)>;

// Reads the arguments of the command `name` as `dispatch` would and stops
// before the command's work: nothing when they read, else the one text the
// command answers before it reaches the program ("Command {name} not found",
// an "invalid args" text, a rejected word such as "unknown grouping x").
// Needs no program; any thread.
std::optional<std::string> read_arguments(const Registry& registry, std::string_view name,
                                          const Payload& payload);

class Dispatcher {
 public:
  Dispatcher(Registry registry, Env env, Runtime runtime)
      : registry_(std::move(registry)), env_(std::move(env)), runtime_(std::move(runtime)) {}

  const Registry& registry() const { return registry_; }
  const Env& env() const { return env_; }

  // Main thread. Answers an unknown name with not_found_text.
  void dispatch(std::string name, Payload payload, Respond respond) const;

 private:
  Registry registry_;
  Env env_;
  Runtime runtime_;
};

}  // namespace commands
