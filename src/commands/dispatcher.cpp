#include "commands/dispatcher.h"

#include <exception>
#include <memory>

#include <fmt/format.h>

namespace commands {

namespace {

// A wrapper that throws (a library's exception escaping a body) answers its
// text instead of taking the main loop down.
Answer run_guarded(const Command& command, const Call& call) {
  try {
    return command.handler(call);
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("{} failed: {}", command.name, e.what()));
  }
}

}  // namespace

std::string not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

std::optional<std::string> read_arguments(const Registry& registry, std::string_view name,
                                          const Payload& payload) {
  const Command* command = registry.find(name);
  if (command == nullptr) return not_found_text(name);
  static const Env kNoProgram;
  const Call call(command->name, payload, kNoProgram, Call::DecodeOnly{});
  try {
    Answer answer = run_guarded(*command, call);
    if (!answer) return std::move(answer).error();
  } catch (const ArgumentsRead&) {
  }
  return std::nullopt;
}

void Dispatcher::dispatch(std::string name, Payload payload, Respond respond) const {
  const Command* command = registry_.find(name);
  if (command == nullptr) return respond(std::unexpected(not_found_text(name)));
  if (command->mode == Mode::Sync) {
    Call call(command->name, payload, env_);
    return respond(run_guarded(*command, call));
  }
  // The task owns its payload and environment; its answer goes back to the
  // main thread, where the page's reply channel lives.
  auto task = [command, env = env_, payload = std::move(payload), respond = std::move(respond),
               to_main = runtime_.to_main]() mutable {
    Call call(command->name, payload, env);
    auto result = std::make_shared<Answer>(run_guarded(*command, call));
    to_main([respond = std::move(respond), result] { respond(std::move(*result)); });
  };
  runtime_.spawn(std::move(task));
}

}  // namespace commands
