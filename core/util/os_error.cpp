/*
 * Turns errno numbers into text, using strerror_r's returned pointer because the GNU version may
 * leave buf unused.
 */
#include "util/os_error.h"

#include <string.h>

#include <fmt/format.h>

namespace util {

std::string errno_description(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);
}

std::string os_error_text(int err) { return fmt::format("{} (os error {})", errno_description(err), err); }

}  // namespace util
