/*
 * Connects an updater to the App through callbacks for status events and restarts.
 */
#include "app/app_updater.h"

#include "app/app.h"
#include "updater/restart.h"
#include "updater/updater.h"

namespace lib {

std::shared_ptr<updater::Updater> make_updater(App& app) {
  updater::UpdaterConfig config = updater::build_config();
  updater::UpdaterSeams seams;
  // Reads config.version before the return moves config away.
  seams.http = updater::make_curl_client({.user_agent = "Hourlark/" + config.version});
  seams.emit = [&app](const json::Value& status) { app.emit("update-status", status); };
  seams.restart = [&app](const std::filesystem::path& executable) {
    // Recorded first, because the main loop may end once the exit is requested.
    updater::request_restart(executable);
    app.request_exit(0);
  };
  return std::make_shared<updater::Updater>(std::move(config), std::move(seams));
}

}  // namespace lib
