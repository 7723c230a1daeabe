// The start-up steps of hourlark that prepare the data directory before the
// store opens: the command-line link, the move of an earlier data folder and
// the process-wide lock on the data directory. Main thread, once, in this
// order.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/fd.h"
#include "util/result.h"

namespace lib {

// Points ~/.local/bin/kelo at the kelo beside `executable`, through a
// temporary link renamed over it. Skipped silently when there is no such
// kelo. Only a link to a kelo is ever replaced: a file or another link that
// the user put there stays. Failures are printed as "could not update
// ~/.local/bin/kelo: {}" and start-up goes on.
void link_kelo(const std::filesystem::path& executable);

// Moves the data folder of earlier versions (home/Library/Application
// Support/com.tamblewick.hourlark) to the data directory, once, before the
// data directory is prepared and locked: renamed when both lie on one file
// system, else copied, checked file by file and then removed. The earlier
// folder's app.lock is held throughout, so no program or kelo of either place
// uses the data while it moves, and the two places are never both in use.
// kelo never calls this.
// A rename where the file system allows one, else a copy; tests ask for the
// copy on one file system.
enum class LegacyMove { RenameFirst, CopyOnly };

// Nothing (none) when there is no earlier folder, or when the data directory
// already holds a database (then the earlier folder is left alone). After a
// move, the line that tells the user once where the data went. Fails, and
// moves nothing, while the earlier folder is locked by a running program or
// kelo, or when the data directory exists with other files in it; a copy that
// fails or differs is removed and the earlier folder stays as it was.
util::Result<std::optional<std::string>, std::string> move_legacy_data(
    const std::filesystem::path& legacy, const std::filesystem::path& data_dir,
    LegacyMove how = LegacyMove::RenameFirst);

// Opens app.lock in the data directory (created 0600, close-on-exec, never
// truncated) and takes an exclusive lock on it. While another process holds
// it, `hand_over` is asked every `retry` whether a running program took this
// launch over (then the answer is an empty descriptor); otherwise the wait
// goes on, however long kelo serving a request offline or a starting program
// holds the lock, after one line saying so. Answers the descriptor, which
// holds the lock until it is closed.
util::Result<util::Fd, std::string> lock_data_dir(
    const std::filesystem::path& data_dir, const std::function<bool()>& hand_over,
    std::chrono::milliseconds retry = std::chrono::milliseconds(100));

}  // namespace lib
