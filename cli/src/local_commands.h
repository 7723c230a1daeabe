// The commands that work on this machine alone, without the data directory or
// the desktop program: install-path, uninstall-path and completions.
// Single-threaded.
#pragma once

#include <optional>
#include <string>

#include "response.h"
#include "word_lists.h"

namespace kelo {

// A link named kelo in `dir` (default ~/.local/bin) to this executable. Never
// replaces or removes anything that is there already, except that a correct
// link is left as it is.
Response install_path(const std::optional<std::string>& dir);

// Removes ~/.local/bin/kelo, whatever it is, as one directory entry.
RunOutcome uninstall_path();

RunOutcome completions(CompletionShell shell);

}  // namespace kelo
