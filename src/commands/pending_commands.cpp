// Commands whose part of the program is not built yet. Each answers
// "Command {name} is not available yet" until its area registers the real
// command in its own file under src/commands/ (Registry::add replaces the
// entry); the area then takes its names out of this list.
#include "commands/registry.h"

namespace commands {

void add_pending_commands(Registry& r) {
  // Suggestions and energy.
  add_not_available(r, {"ai_status", "retry_classification", "ai_metrics", "ai_retrain", "ai_reset_learned",
                        "get_energy_summary", "query_energy_history", "reset_energy_history"});
}

}  // namespace commands
