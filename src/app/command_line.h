// hourlark's command line, read before anything else happens: a start
// (with "--background" and "--automation" left to the start-up to read), or
// an answer to "--help" or "--version", or a usage error for an option the
// program does not know. Only a start touches the home folder. Pure; called
// from main on the main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lib {

struct CommandLine {
  enum class Action { start, help, version, usage_error };
  Action action = Action::start;
  std::string unknown;  // usage_error: the option that is not known
};

// `args` is the program's argument list, its path first.
CommandLine read_command_line(const std::vector<std::string>& args);

// The text "--help" prints, ending in a line break.
std::string usage_text();
// "hourlark 0.9.12" and a line break.
std::string version_text();
// The two lines a usage error prints on standard error.
std::string usage_error_text(std::string_view unknown);

// The exit code of a usage error, as for every command-line program.
inline constexpr int kUsageErrorExit = 2;

}  // namespace lib
