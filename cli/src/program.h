// kelo's entry: parses the arguments, runs the command, prints its outcome as
// text or as one JSON envelope and answers the exit code. Main thread only.
#pragma once

namespace kelo {

// Returns the process's exit code (0 to 4).
int entry(int argc, char** argv);

}  // namespace kelo
