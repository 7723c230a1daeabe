// get_settings and update_settings: the whole settings record in, saved
// under the settings lock, applied to the running program after the lock is
// released, and answered as saved.
#include "app/apply_settings.h"
#include "commands/registry.h"
#include "services/settings.h"
#include "settings/settings.h"
#include "util/try.h"

namespace commands {

namespace {

using settings::Settings;

Answer respond_settings(const util::Result<Settings, std::string>& s) {
  if (!s) return std::unexpected(s.error());
  return Response::json(s->to_ordered_value());
}

Answer get_settings(const Call& call) { return respond_settings(call.state().settings()); }

Answer update_settings(const Call& call) {
  const auto wanted = TRY(call.arg<Settings>("settings"));
  auto change = services::save_settings(call.state(), wanted);
  if (!change) return std::unexpected(std::move(change.error().message));
  lib::apply_settings(call.app(), change->previous, change->next, lib::EventTiming::Now);
  return respond_settings(change->next);
}

}  // namespace

void add_settings_commands(Registry& r) {
  r.add("get_settings", get_settings);
  r.add("update_settings", update_settings);
}

}  // namespace commands
