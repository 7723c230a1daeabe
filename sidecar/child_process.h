// Runs one request in a short-lived copy of the sidecar: training builds
// hundreds of megabytes of n-gram tables that the allocator keeps once
// freed, so the long-lived sidecar hands a "train" request whole to a child
// process, whose memory all goes back to the system when it ends. Called from
// the request loop, the program's only thread; blocks until the child ends.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace hourlark_ml {

// The argument that makes the sidecar answer one request line from its
// standard input on its standard output, then end.
inline constexpr std::string_view kOneRequestArgument = "--one-request";

// Starts `argv` (argv[0] the program's path) with `input` on its standard
// input and answers what it wrote on its standard output, without a final
// line feed, once it has ended with status 0 after writing one line; a
// failure text otherwise. Its standard error is ours. The caller ignores
// SIGPIPE, so that a child that ends before it has read its input cannot
// end the caller too.
util::Result<std::string, std::string> run_child(const std::vector<std::string>& argv,
                                                 std::string_view input);

}  // namespace hourlark_ml
