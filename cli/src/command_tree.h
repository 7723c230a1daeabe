// kelo's whole command tree: every command, subcommand and argument in the
// order help lists them. Built fresh on each call; reads nothing and cannot
// fail. Any thread.
#pragma once

#include <string_view>

#include "command_decl.h"

namespace kelo {

inline constexpr const char* kVersion = KELO_VERSION;

// The tree that parses a command line beginning with `first_word`: when it
// names a command, the root holds that command alone, as parsing it never
// looks at the others; otherwise the whole tree. Both parse a command line
// alike, and kelo no longer builds some hundred arguments it does not read
// at every start.
CommandSpec command_tree(std::string_view first_word);

inline CommandSpec command_tree() { return command_tree(std::string_view()); }

}  // namespace kelo
