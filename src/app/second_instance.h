// A launch while hourlark already runs for the same data directory: the new
// process hands the launch to the running one over the local command socket
// and ends, instead of waiting for app.lock. Main thread of the new process,
// during start-up.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace lib {

// True when some argument is exactly "--background".
bool is_background_launch(const std::vector<std::string>& args);

// Reaches the program serving `data_dir`'s socket and passes the launch on:
// a launch without "--background" asks it to show its main window, one with
// it only checks that the program answers. Answers whether a running program
// took the launch; false when no program answers the socket (it may still be
// starting). A reply that takes longer than `reply_timeout` does not undo the
// hand-over: the request has arrived.
bool hand_over_launch(const std::string& data_dir, const std::vector<std::string>& args,
                      std::chrono::milliseconds reply_timeout = std::chrono::milliseconds(500));

}  // namespace lib
