// The text of a failed system call as the program shows it everywhere:
// "{description} (os error {number})". Pure; any thread.
#pragma once

#include <string>

namespace util {

std::string os_error_text(int err);

}  // namespace util
