// File-system path helpers of kelo: making a path absolute by text alone, and
// the canonical path of the running executable. Any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kelo {

// Joined to the current directory when relative; "." components and repeated
// slashes dropped, ".." and a trailing slash kept, no link resolved. Fails
// with "cannot make an empty path absolute" or the system's text.
util::Result<std::string, std::string> make_absolute(std::string_view path);

// The running executable with every link, "." and ".." resolved.
util::Result<std::string, std::string> own_executable();

}  // namespace kelo
