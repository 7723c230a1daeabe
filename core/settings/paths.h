// Where the program keeps its files: the configuration directory (settings.json),
// the data directory (activity.db, app.lock, ml) and the local command socket's
// directory. The one place that resolves them for hourlark, kelo and the paths
// replies. Reads the environment; safe on any thread that does not change it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/json_reader.h"

namespace settings {

// The application identifier: names the data and cache folders.
inline constexpr std::string_view kAppId = "com.tamblewick.hourlark";

// `XDG_CONFIG_HOME` when set and not empty, else `HOME`/.config when HOME is
// set (even empty), else `USERPROFILE`, else "."; then the folder "hourlark".
// Raw environment bytes; nothing is created.
std::filesystem::path config_dir();

// `HOME` when set and not empty, else the home directory of the process's real
// user in the user database; none when neither gives one.
std::optional<std::filesystem::path> home_dir();

// home/Library/Application Support/com.tamblewick.hourlark.
std::optional<std::filesystem::path> data_dir();

// home/Library/Caches/com.tamblewick.hourlark/cli.
std::optional<std::filesystem::path> socket_dir();

// Where the settings file, the data directory and the database are, as texts
// (invalid UTF-8 replaced by U+FFFD). None of them needs to exist.
struct StoragePaths {
  std::string configFile;
  std::string dataDir;
  std::string databaseFile;

  bool operator==(const StoragePaths&) const = default;
  // {"configFile", "dataDir", "databaseFile"} in this order.
  json::Value to_value() const;
};

// configFile from config_dir() (read again at each call), dataDir as given,
// databaseFile the data directory joined with "activity.db".
StoragePaths resolve_paths(const std::filesystem::path& data_dir);

}  // namespace settings
