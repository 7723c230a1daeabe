// The web interface's command set: each name with its wrapper and whether it
// runs on the main thread or as a task on the asynchronous runtime. Built
// once at start-up by `command_set()` (each area adds its commands from its
// own file), then only read. Lookups are safe on any thread once built.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/call.h"

namespace commands {

// Synchronous commands run to their answer inside the dispatcher, on the main
// thread: the changes, which are short and take the store lock, and what
// touches the windows. Asynchronous ones run on the runtime and answer when
// done: every query of the store (they read on a reading connection, never
// under the store lock), a save dialog, the network, rendering a PDF.
enum class Mode { Sync, Async };

using Handler = std::function<Answer(const Call&)>;

struct Command {
  std::string name;
  Mode mode = Mode::Sync;
  Handler handler;
};

class Registry {
 public:
  // Adds or replaces the command `name`: an area that lands later replaces
  // the "not available yet" answer registered for its names.
  void add(std::string_view name, Handler handler, Mode mode = Mode::Sync);
  // The command of exactly this name (case and blanks count), or nullptr.
  const Command* find(std::string_view name) const;
  // Every name, sorted.
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, Command> commands_;
};

// The text a command answers while the part of the program it belongs to is
// not built yet.
std::string not_available_text(std::string_view name);

// Registers each of `names` with the "not available yet" answer.
void add_not_available(Registry& registry, std::initializer_list<std::string_view> names);

// The areas' registration functions, one file each.
void add_entry_commands(Registry& registry);
void add_catalog_commands(Registry& registry);
void add_invoice_commands(Registry& registry);
void add_settings_commands(Registry& registry);
void add_system_commands(Registry& registry);
void add_activity_commands(Registry& registry);
void add_ai_commands(Registry& registry);
void add_tracking_commands(Registry& registry);
void add_updater_commands(Registry& registry);
// Names whose areas are not built yet.
void add_pending_commands(Registry& registry);

// The whole command set of the program.
Registry command_set();

}  // namespace commands
