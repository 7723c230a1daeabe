// The request loop: reads request lines from one descriptor and writes one
// reply line per non-empty request line to another, strictly in order, each
// reply in one write. Runs on the program's only thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace hourlark_ml {

// Longest request line read; a longer one is skipped to its end and answered
// as malformed, so that no request can make the sidecar hold unbounded
// memory.
inline constexpr std::size_t kMaxRequestLine = std::size_t{64} << 20;

// Serves until the end of `in_fd`, a read error, or a reply that cannot be
// written (the reader is gone). Lines are made valid UTF-8 before `handle`
// sees them; a carriage return before the line feed is dropped.
void serve_lines(int in_fd, int out_fd, const std::function<std::string(std::string_view)>& handle,
                 std::size_t max_line = kMaxRequestLine);

}  // namespace hourlark_ml
