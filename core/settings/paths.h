// Where the program keeps its files, after the XDG base directories: the
// configuration directory (settings.json), the data directory (activity.db,
// app.lock, ml), the local command socket's directory and the exports
// folder. The one place that resolves them for hourlark, kelo (and through
// hourlark the sidecar) and the paths replies. Reads the environment and the
// user-dirs file; safe on any thread that does not change the environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/json_reader.h"

namespace settings {

// The application identifier: names the folder of the earlier data place.
inline constexpr std::string_view kAppId = "com.tamblewick.hourlark";

// `XDG_CONFIG_HOME` when set and not empty, else `HOME`/.config when HOME is
// set (even empty), else `USERPROFILE`, else "."; then the folder "hourlark".
// Raw environment bytes; nothing is created.
std::filesystem::path config_dir();

// `HOME` when set and not empty, else the home directory of the process's real
// user in the user database; none when neither gives one.
std::optional<std::filesystem::path> home_dir();

// Every place at once. A base directory variable counts only when it holds an
// absolute path (the XDG rule: relative ones are ignored). Nothing is created.
struct Places {
  std::filesystem::path config_dir;  // as config_dir()
  // $XDG_DATA_HOME/hourlark, else home/.local/share/hourlark.
  std::optional<std::filesystem::path> data_dir;
  // $XDG_RUNTIME_DIR/hourlark, else $XDG_CACHE_HOME/hourlark/cli, else
  // home/.cache/hourlark/cli.
  std::optional<std::filesystem::path> socket_dir;
  // The XDG Downloads folder: XDG_DOWNLOAD_DIR of the user-dirs file
  // (config base/user-dirs.dirs), else home/Downloads.
  std::optional<std::filesystem::path> downloads_dir;
  // Where earlier versions kept the data: home/Library/Application
  // Support/com.tamblewick.hourlark. Only hourlark moves it, at its start.
  std::optional<std::filesystem::path> legacy_data_dir;
};
Places places();

// places().data_dir and places().socket_dir, each found alone: neither reads
// the user-dirs file, which only the downloads folder needs.
std::optional<std::filesystem::path> data_dir();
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
