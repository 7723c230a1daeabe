/*
 * Passes commands on to the Updater. A check is answered with the snapshot taken after it, so
 * run_check() has to finish first.
 */
#include "updater/commands.h"

#include "util/try.h"

namespace updater::commands {

util::Result<json::Value, std::string> update_status(Updater& updater) {
  auto status = TRY(updater.snapshot());
  return status.to_json();
}

util::Result<json::Value, std::string> check_for_updates(Updater& updater) {
  updater.run_check(true);
  return update_status(updater);
}

util::Result<json::Value, std::string> install_update(Updater& updater) { return updater.install_update(); }

}  // namespace updater::commands
