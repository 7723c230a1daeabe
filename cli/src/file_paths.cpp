/*
 * Makes paths absolute by splitting their text at slashes, without asking whether anything exists,
 * and reads the executable's own path through /proc, which ties it to Linux.
 */
#include "file_paths.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "rpc/framing.h"

namespace kelo {

util::Result<std::string, std::string> make_absolute(std::string_view path) {
  if (path.empty()) return std::unexpected(std::string("cannot make an empty path absolute"));
  std::string joined;
  if (path.front() == '/') {
    joined = std::string(path);
  } else {
    // With a null buffer and size 0, getcwd allocates as much as the path needs with malloc, so
    // the result has to go back through free.
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd) return std::unexpected(rpc::os_error_text(errno));
    joined = std::string(cwd.get()) + "/" + std::string(path);
  }
  const bool leading_pair = joined.starts_with("//") && !joined.starts_with("///");
  const bool trailing = joined.size() > 1 && joined.back() == '/';
  std::string out = leading_pair ? "/" : "";
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // A ".." is kept like any name: dropping it together with the folder before it could lead
    // elsewhere when that folder is a link.
    if (part.empty() || part == ".") continue;
    out += "/";
    out += part;
  }
  if (out.empty() || out == "/") return std::string(leading_pair ? "//" : "/");
  if (trailing) out += "/";
  return out;
}

util::Result<std::string, std::string> own_executable() {
  char buf[PATH_MAX];
  if (::realpath("/proc/self/exe", buf) == nullptr) return std::unexpected(rpc::os_error_text(errno));
  return std::string(buf);
}

}  // namespace kelo
