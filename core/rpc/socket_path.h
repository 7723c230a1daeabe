// Where the local command socket lives. hourlark and kelo both derive the
// path from the data directory with this rule, so it must never change
// without a new socket name prefix. Pure functions; any thread.
#pragma once

#include <sys/un.h>

#include <expected>
#include <optional>
#include <string>

#include "util/result.h"

namespace rpc {

// What Linux's sun_path holds before its closing NUL.
inline constexpr std::size_t kMaxSocketPathBytes = sizeof(sockaddr_un{}.sun_path) - 1;

// The data directory made absolute ("." components and repeated slashes
// dropped, ".." kept, a leading "//" and a trailing slash kept), then
// resolved with realpath when that succeeds.
std::string socket_hash_path(const std::string& data_dir);

// "v2-" + 16 lower-case hex digits of FNV-1a 64 of the hashed path + ".sock".
std::string socket_name(const std::string& data_dir);

struct SocketPaths {
  std::string dir;   // settings::places().socket_dir
  std::string path;  // dir + "/" + socket_name
};

// The socket directory and path for a data directory; fails with "no home
// directory for the app's socket" when there is no home, and with a text that
// names the path and the limit when the path is longer than a socket takes.
util::Result<SocketPaths, std::string> socket_paths(const std::string& data_dir);

}  // namespace rpc
