// kelo's whole command tree: every command, subcommand and argument in the
// order help lists them. Built fresh on each call; reads nothing and cannot
// fail. Any thread.
#pragma once

#include "command_decl.h"

namespace kelo {

inline constexpr const char* kVersion = KELO_VERSION;

CommandSpec command_tree();

}  // namespace kelo
