/*
 * Turns environment variables, the user database and the user-dirs file into the program's paths.
 * places() looks the home directory up once and hands it to the helpers for each place, while
 * data_dir() and socket_dir() use the same helpers alone, so their answers agree with it. Nothing
 * is cached: each call reads the environment again.
 */
#include "settings/paths.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "util/unicode.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// Keeps an unset variable (none) apart from an empty one (""), a difference config_dir() relies on
// for HOME.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// A base directory variable that counts: set to an absolute path.
std::optional<fs::path> base_dir(const char* name) {
  auto v = env(name);
  if (!v || v->empty() || v->front() != '/') return std::nullopt;
  return fs::path(*v);
}

std::string text_of(const fs::path& p) { return util::make_valid_utf8(p.native()); }

// The value of XDG_DOWNLOAD_DIR in a user-dirs file: a quoted absolute path
// or one that starts with "$HOME/"; the home itself means none was chosen.
std::optional<fs::path> user_download_dir(const fs::path& file, const fs::path& home) {
  std::ifstream in(file);
  std::string line;
  std::optional<fs::path> found;
  while (std::getline(in, line)) {
    // The opening quote is part of the key, so an unquoted value does not match and its line is
    // skipped.
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || std::string_view(line).substr(start, key.size()) != key) continue;
    const auto value_start = start + key.size();
    const auto end = line.find('"', value_start);
    if (end == std::string::npos) continue;
    std::string value = line.substr(value_start, end - value_start);
    // Only this leading "$HOME/" is expanded, and substr(6) drops exactly its six characters:
    // "$HOME/dl" with home /home/u becomes /home/u/dl.
    if (value.starts_with("$HOME/")) {
      value = (home / value.substr(6)).string();
    } else if (value == "$HOME" || value.front() != '/') {
      continue;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // Compared after the trailing slashes are gone, so "$HOME/" becomes /home/u and is recognised
    // as the home itself.
    if (fs::path(value) == home) continue;
    // The loop reads on, so the last usable line of the file wins.
    found = fs::path(value);
  }
  return found;
}

std::optional<fs::path> data_place(const std::optional<fs::path>& home) {
  if (auto data = base_dir("XDG_DATA_HOME")) return *data / "hourlark";
  if (home) return *home / ".local" / "share" / "hourlark";
  return std::nullopt;
}

std::optional<fs::path> socket_place(const std::optional<fs::path>& home) {
  if (auto runtime = base_dir("XDG_RUNTIME_DIR")) return *runtime / "hourlark";
  if (auto cache = base_dir("XDG_CACHE_HOME")) return *cache / "hourlark" / "cli";
  if (home) return *home / ".cache" / "hourlark" / "cli";
  return std::nullopt;
}

}  // namespace

fs::path config_dir() {
  fs::path base;
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty())
    base = *xdg;
  else if (auto home = env("HOME"))
    base = fs::path(*home) / ".config";
  else if (auto profile = env("USERPROFILE"))
    base = *profile;
  else
    base = ".";
  return base / "hourlark";
}

std::optional<fs::path> home_dir() {
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home);
  // sysconf gives -1 when the system names no limit, hence the fixed size as a fallback.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry and reports that only through a null
  // result, so both are tested.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    return std::nullopt;
  // pw_dir points into buf, so the path must be built before the buffer goes away.
  return fs::path(found->pw_dir);
}

Places places() {
  Places p;
  p.config_dir = config_dir();
  const auto home = home_dir();
  p.data_dir = data_place(home);
  p.socket_dir = socket_place(home);
  // Without a home both folders stay empty, even when the data and socket places were found
  // through their own variables.
  if (home) {
    // Stricter than config_dir(): a relative XDG_CONFIG_HOME is passed over here and the user-dirs
    // file is looked for under home/.config.
    const fs::path config_base = base_dir("XDG_CONFIG_HOME").value_or(*home / ".config");
    p.downloads_dir = user_download_dir(config_base / "user-dirs.dirs", *home).value_or(*home / "Downloads");
    p.legacy_data_dir = *home / "Library" / "Application Support" / std::string(kAppId);
  }
  return p;
}

std::optional<fs::path> data_dir() { return data_place(home_dir()); }

std::optional<fs::path> socket_dir() { return socket_place(home_dir()); }

json::Value StoragePaths::to_value() const {
  json::Value v = json::Value::object();
  v["configFile"] = configFile;
  v["dataDir"] = dataDir;
  v["databaseFile"] = databaseFile;
  return v;
}

StoragePaths resolve_paths(const fs::path& data_dir) {
  return StoragePaths{text_of(config_dir() / "settings.json"), text_of(data_dir),
                      text_of(data_dir / "activity.db")};
}

}  // namespace settings
