// Shell completion scripts for bash, elvish, fish, PowerShell and zsh,
// generated from the command tree: subcommands at every level, the options
// of each command and the global ones, closed word lists, and file names for
// path values. Pure; any thread.
#pragma once

#include <string>

#include "command_decl.h"
#include "word_lists.h"

namespace kelo {

std::string completion_script(const CommandSpec& root, CompletionShell shell);

}  // namespace kelo
