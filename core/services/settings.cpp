/*
 * Reads the settings through AppState and changes them through the settings file, pairing the
 * record before a change with the one after it.
 */
#include "services/settings.h"

#include "services/access.h"

namespace services {

settings::Settings current_settings(AppState& state) { return state.settings(); }

Result<SettingsChange> set_setting(AppState& state, std::string_view key, const json::Value& value) {
  auto file = TRY(lock(state.settings_file));
  SettingsChange change;
  // Must be taken before set_key. The lock spans both steps, so no other holder can change the
  // record between previous and next.
  change.previous = file->current();
  auto changed = file->set_key(key, value);
  if (!changed) return std::unexpected(Error::invalid_argument(std::move(changed).error()));
  change.next = std::move(*changed);
  return change;
}

Result<SettingsChange> save_settings(AppState& state, const settings::Settings& wanted) {
  auto file = TRY(lock(state.settings_file));
  SettingsChange change;
  change.previous = file->current();
  change.next = TRY(or_failed(file->save(wanted)));
  return change;
}

}  // namespace services
