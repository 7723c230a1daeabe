// Commands whose part of the program is not built yet. Each answers
// "Command {name} is not available yet" until its area registers the real
// command in its own file under src/commands/ (Registry::add replaces the
// entry); the area then takes its names out of this list.
#include "commands/registry.h"

namespace commands {

void add_pending_commands(Registry&) {}

}  // namespace commands
