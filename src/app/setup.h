// The start-up steps of hourlark that prepare the data directory before the
// store opens: the command-line link, the private data directory and the
// process-wide lock on it. Main thread, once, in this order.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "util/fd.h"

namespace lib {

// Points ~/.local/bin/kelo at the kelo beside `executable`, through a
// temporary link renamed over it. Skipped silently when there is no such
// kelo. Only a link to a kelo is ever replaced: a file or another link that
// the user put there stays. Failures are printed as "could not update
// ~/.local/bin/kelo: {}" and start-up goes on.
void link_kelo(const std::filesystem::path& executable);

// Creates the data directory with mode 0700 (its missing parents with the
// usual permissions).
std::expected<void, std::string> create_data_dir(const std::filesystem::path& data_dir);

// Opens app.lock in the data directory (created 0600, close-on-exec, never
// truncated) and takes an exclusive lock on it. While another process holds
// it, `hand_over` is asked every `retry` whether a running program took this
// launch over (then the answer is an empty descriptor); otherwise the wait
// goes on, however long kelo serving a request offline or a starting program
// holds the lock, after one line saying so. Answers the descriptor, which
// holds the lock until it is closed.
std::expected<util::Fd, std::string> lock_data_dir(
    const std::filesystem::path& data_dir, const std::function<bool()>& hand_over,
    std::chrono::milliseconds retry = std::chrono::milliseconds(100));

}  // namespace lib
