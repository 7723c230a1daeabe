// hourlark's start with its desktop shell: when a display answers, the
// program runs with its windows, status item and sleep watch around
// lib::run; without one it runs headless, exactly as lib::run does alone.
// Main thread, once.
#pragma once

#include <string>
#include <vector>

namespace shell {

// `args` is the program's argument list, its path first; "--background"
// starts without a window, "--automation" lets WebKitWebDriver drive the
// windows. Answers the process's exit code.
int run(const std::vector<std::string>& args);

}  // namespace shell
