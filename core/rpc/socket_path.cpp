/*
 * Derives the command socket's path by normalising the data directory, hashing the result into a
 * file name and joining that to the socket folder. Every step feeds the hash, so a change in
 * normalisation moves the socket to another name.
 */
#include "rpc/socket_path.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>

#include <vector>

#include "settings/paths.h"
#include "util/fnv.h"

namespace rpc {

namespace {

std::string make_absolute(const std::string& path) {
  if (path.empty()) return path;
  std::string base;
  if (path[0] != '/') {
    std::vector<char> buf(PATH_MAX);
    // When the working directory cannot be read, the relative path is returned as it was given.
    if (getcwd(buf.data(), buf.size()) == nullptr) return path;
    base = buf.data();
  }
  std::string full = base.empty() ? path : base + "/" + path;
  // A leading pair of slashes (exactly two) has its own meaning and stays.
  std::string out =
      (full.size() >= 2 && full[0] == '/' && full[1] == '/' && (full.size() == 2 || full[2] != '/')) ? "//"
                                                                                                     : "/";
  // Remembered now because the loop drops empty components. In /home/u, "data//x/./" becomes
  // "/home/u/data/x/".
  bool trailing = full.size() > 1 && full.back() == '/';
  std::size_t i = 0;
  bool first = true;
  while (i < full.size()) {
    std::size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string_view comp(full.data() + i, j - i);
    // ".." is kept, since removing it textually could name another directory when a symlink
    // precedes it.
    if (!comp.empty() && comp != ".") {
      if (!first) out += '/';
      out += comp;
      first = false;
    }
    i = j + 1;
  }
  if (trailing && !first) out += '/';
  return out;
}

}  // namespace

std::string socket_hash_path(const std::string& data_dir) {
  std::string abs = make_absolute(data_dir);
  if (abs.empty()) return abs;
  // With a null buffer realpath allocates the result, which must be freed here after copying.
  if (char* resolved = realpath(abs.c_str(), nullptr)) {
    std::string r = resolved;
    free(resolved);
    return r;
  }
  return abs;
}

std::string socket_name(const std::string& data_dir) {
  return "v2-" + util::hex16(util::fnv1a64(socket_hash_path(data_dir))) + ".sock";
}

util::Result<SocketPaths, std::string> socket_paths(const std::string& data_dir) {
  std::string name = socket_name(data_dir);
  auto dir = settings::socket_dir();
  if (!dir) return std::unexpected(std::string("no home directory for the app's socket"));
  SocketPaths p;
  p.dir = dir->string();
  p.path = p.dir + "/" + name;
  if (p.path.size() > kMaxSocketPathBytes)
    return std::unexpected(fmt::format(
        "the socket path {} is {} bytes, longer than the {} a Unix socket takes; set XDG_RUNTIME_DIR to a "
        "shorter folder",
        p.path, p.path.size(), kMaxSocketPathBytes));
  return p;
}

}  // namespace rpc
