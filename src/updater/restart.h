// Restarting into an installed update: the installation asks for it from any
// thread, and the program's exit path calls `restart_if_requested` last, on the
// main thread after every other thread has ended, which re-executes the
// installed program with the same arguments.
#pragma once

#include <filesystem>
#include <optional>

namespace updater {

// Remembers the program to start at the end of the exit path; the last request
// wins. Any thread.
void request_restart(const std::filesystem::path& executable);

// The program a restart was asked for, if any. Any thread.
std::optional<std::filesystem::path> requested_restart();

// When a restart was asked for: replaces this process with the installed
// program, passing the arguments this one got. Returns only when none was
// asked for, or when starting it failed (the failure is printed).
void restart_if_requested();

}  // namespace updater
