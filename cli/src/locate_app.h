// Makes sure the desktop program runs and answers on its socket: finds its
// executable (KELO_APP, beside kelo, the fixed install places), starts it
// detached in a session of its own, in the background unless asked to show
// its window, and waits for the socket. Single-threaded.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "transport.h"
#include "util/result.h"

namespace client {

// True when this call started the program, false when it answered already;
// or the text of why it could not be found, started or reached.
util::Result<bool, std::string> locate_app(const ClientPaths& paths, bool show);

// Why the program cannot be started for `data_dir`: it always opens its own
// data directory, so any other one is refused; none for its own.
std::optional<std::string> refuse_other_data_dir(const std::string& data_dir);

// Where the program may be, in the order tried; KELO_APP alone when set.
std::vector<std::string> app_candidates();

}  // namespace client
