// lib::run: the whole life of the desktop program after its entry. Prepares
// the data directory and takes its lock, opens the store, serves the local
// command socket and waits, on the main thread, until appQuit or SIGTERM or
// SIGINT ends the program. Headless: no windows or capture yet.
#pragma once

namespace lib {

// Answers the exit code only when start-up fails; otherwise it ends the
// process itself with the requested code.
int run();

}  // namespace lib
