// The web interface's update commands, as plain functions over the program's
// one `Updater`: each answers its JSON value or the user-facing failure.
// `update_status` answers at once; `check_for_updates` and `install_update`
// block until their work ends and belong on the asynchronous runtime.
#pragma once

#include <expected>
#include <string>

#include "updater/updater.h"
#include "util/json_reader.h"
#include "util/result.h"

namespace updater::commands {

util::Result<json::Value, std::string> update_status(Updater& updater);
util::Result<json::Value, std::string> check_for_updates(Updater& updater);
util::Result<json::Value, std::string> install_update(Updater& updater);

}  // namespace updater::commands
