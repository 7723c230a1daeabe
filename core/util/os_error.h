// The text of a failed system call: "{description} (os error {number})" as the
// program shows it everywhere, or the system's description alone where a
// message shows only that. Pure; any thread.
#pragma once

#include <string>

namespace util {

[[nodiscard]] std::string os_error_text(int err);
[[nodiscard]] std::string errno_description(int err);

}  // namespace util
