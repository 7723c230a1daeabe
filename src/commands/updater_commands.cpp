// The update commands: the updater's status at once, and a check or an
// installation as tasks on the asynchronous runtime (both wait on the
// network). Their bodies are the updater's own (updater/commands.h).
#include "commands/registry.h"
#include "updater/commands.h"

namespace commands {

namespace {

// Runs `body` against the program's updater.
template <class Body>
Handler with_updater(Body body) {
  return [body](const Call& call) -> Answer {
    if (!call.app().updater) return std::unexpected(not_available_text(call.name()));
    return answer(body(*call.app().updater));
  };
}

}  // namespace

void add_updater_commands(Registry& r) {
  r.add("update_status", with_updater(updater::commands::update_status));
  r.add("check_for_updates", with_updater(updater::commands::check_for_updates), Mode::Async);
  r.add("install_update", with_updater(updater::commands::install_update), Mode::Async);
}

}  // namespace commands
