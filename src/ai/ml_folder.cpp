#include "ai/ml_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>

#include "util/fd.h"
#include "util/files.h"
#include "util/os_error.h"

namespace ai {

namespace fs = std::filesystem;

util::Result<void, std::string> create_ml_dir(const fs::path& ml_dir) {
  std::error_code ec;
  fs::create_directories(ml_dir.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  if (::mkdir(ml_dir.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(util::os_error_text(errno));
  return {};
}

util::Result<void, std::string> write_private_file(const fs::path& path, std::string_view text) {
  util::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::unexpected(util::os_error_text(errno));
  if (auto written = util::write_all(fd.get(), text); !written)
    return std::unexpected(util::os_error_text(written.error()));
  // Closing is where some file systems report a failed write.
  if (auto closed = fd.close(); !closed) return std::unexpected(util::os_error_text(closed.error()));
  return {};
}

bool is_model_path(const fs::path& ml_dir, const fs::path& path) {
  if (path.empty() || !path.is_absolute()) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  const fs::path normal = path.lexically_normal();
  const fs::path name = normal.filename();
  if (name.empty() || name == "." || name == "..") return false;
  fs::path dir = ml_dir.lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();
  return normal.parent_path() == dir;
}

void remove_model_folder(const fs::path& ml_dir, const std::string& path) {
  if (!is_model_path(ml_dir, path)) return;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  fs::remove_all(path, ec);
  if (ec) std::fputs(fmt::format("could not delete model {}: {}\n", path, ec.message()).c_str(), stderr);
}

}  // namespace ai
