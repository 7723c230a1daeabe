/*
 * Stores the commands in a hash map by name and builds the whole set by passing one Registry
 * through the registration function of each area. A name registered twice keeps its last handler,
 * so the order of those calls matters. The placeholders therefore go in first, where a real
 * command can replace them.
 */
#include "commands/registry.h"

#include <algorithm>

#include <fmt/format.h>

namespace commands {

void Registry::add(std::string_view name, Handler handler, Mode mode) {
  commands_.insert_or_assign(std::string(name), Command{std::string(name), mode, std::move(handler)});
}

// The pointer refers into the map. Adding other names leaves it valid, and replacing this name
// changes the command it points to.
const Command* Registry::find(std::string_view name) const {
  auto it = commands_.find(std::string(name));
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(commands_.size());
  for (const auto& [name, command] : commands_) out.push_back(name);
  // The hash map has no useful order, so the sort makes the list repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::string not_available_text(std::string_view name) {
  return fmt::format("Command {} is not available yet", name);
}

void add_not_available(Registry& registry, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    // The text is built once here and copied into the handler, which then needs nothing from
    // `name`.
    registry.add(name,
                 [text = not_available_text(name)](const Call&) -> Answer { return std::unexpected(text); });
  }
}

Registry command_set() {
  Registry registry;
  add_pending_commands(registry);
  add_activity_commands(registry);
  add_ai_commands(registry);
  add_tracking_commands(registry);
  add_entry_commands(registry);
  add_catalog_commands(registry);
  add_invoice_commands(registry);
  add_settings_commands(registry);
  add_system_commands(registry);
  add_updater_commands(registry);
  return registry;
}

}  // namespace commands
