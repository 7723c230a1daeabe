// The offline path: when no desktop program answers, kelo opens the existing
// activity.db itself (never creating or migrating it, refusing any other
// schema version) and runs the request through the shared dispatcher with no
// host. Called only while this process holds app.lock; single-threaded.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "response.h"
#include "state/app_state.h"
#include "util/result.h"

namespace client {

// The shared state around a main connection opened read-write without the
// create flag; NO_DATA, INCOMPATIBLE or FAILED when it cannot be.
util::Result<std::unique_ptr<AppState>, kelo::ApiError> open_offline_store(const std::string& data_dir);

// Decodes the request body as the socket server does and answers it
// in-process: INVALID_REQUEST when it does not decode, else the dispatcher's
// reply or the store's refusal. The store is closed before this returns.
kelo::Response run_offline(const std::string& data_dir, const std::string& request_body);

// Whether activity.db in the data directory is a regular file (following
// symbolic links).
bool has_database(const std::string& data_dir);

// NO_DATA's text; when the earlier versions' data folder still holds a
// database, it names that folder too (kelo never moves it: the desktop
// program does at its next start).
std::string no_data_message();

}  // namespace client
