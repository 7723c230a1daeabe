#include "settings/paths.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "util/unicode.h"

namespace settings {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string text_of(const std::filesystem::path& p) { return util::make_valid_utf8(p.native()); }

}  // namespace

std::filesystem::path config_dir() {
  std::filesystem::path base;
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty())
    base = *xdg;
  else if (auto home = env("HOME"))
    base = std::filesystem::path(*home) / ".config";
  else if (auto profile = env("USERPROFILE"))
    base = *profile;
  else
    base = ".";
  return base / "hourlark";
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> data_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / "Library" / "Application Support" / std::string(kAppId);
}

std::optional<std::filesystem::path> socket_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / "Library" / "Caches" / std::string(kAppId) / "cli";
}

json::Value StoragePaths::to_value() const {
  json::Value v = json::Value::object();
  v["configFile"] = configFile;
  v["dataDir"] = dataDir;
  v["databaseFile"] = databaseFile;
  return v;
}

StoragePaths resolve_paths(const std::filesystem::path& data_dir) {
  return StoragePaths{text_of(config_dir() / "settings.json"), text_of(data_dir),
                      text_of(data_dir / "activity.db")};
}

}  // namespace settings
