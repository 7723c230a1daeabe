#include "util/os_error.h"

#include <string.h>

#include <fmt/format.h>

namespace util {

std::string os_error_text(int err) {
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, err);
}

}  // namespace util
