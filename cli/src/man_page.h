// kelo(1), the manual page, written in roff from the command tree and the
// same help rows that --help prints, so the page never tells another story
// than the program. Pure; any thread.
#pragma once

#include <string>

#include "command_decl.h"

namespace kelo {

// The whole page: name, synopsis, description (the root's after-help text),
// the global options, one subsection per command at every depth with its
// arguments and options, and the files the commands use.
std::string man_page(const CommandSpec& root);

}  // namespace kelo
