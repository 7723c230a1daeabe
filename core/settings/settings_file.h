// settings.json and the settings held in memory: loaded once at start-up,
// changed only through `save` (a whole record) and `set_key` (one dotted key),
// each of which writes the whole file atomically. The owner (AppState) keeps
// the SettingsFile behind its settings mutex; every call below runs under it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "util/json_reader.h"
#include "util/result.h"

namespace settings {

class SettingsFile {
 public:
  // A file at `path` holding `settings` (already sanitized by the caller).
  SettingsFile(std::filesystem::path path, Settings settings)
      : path_(std::move(path)), settings_(std::move(settings)) {}

  // Creates `config_dir` with its parents ("could not create config dir:
  // {}"), then reads settings.json in it. A file that cannot be read or
  // parsed is renamed to settings.corrupt-{unix ms} with the message
  // "settings.json was unreadable; moved to {}" on standard error, and the
  // defaults apply; an absent file gives the defaults silently. Nothing is
  // written.
  static util::Result<SettingsFile, std::string> load(const std::filesystem::path& config_dir);

  const std::filesystem::path& path() const { return path_; }

  // A copy of the held settings.
  Settings current() const { return settings_; }

  // Sanitizes `settings`, writes them to a new file beside settings.json
  // (mode 0600, flushed to disk) and renames it over settings.json; only then
  // are they the held settings. Answers the saved settings, or "could not
  // write settings: {}" / "could not replace settings: {}", in which case the
  // held settings and the file are unchanged and no temporary file remains.
  util::Result<Settings, std::string> save(Settings settings);

  // Changes the setting at a dotted key ("breaks.workMinutes") of the JSON
  // form to `value`, reads the whole record back by the JSON reading rules and
  // saves it. Failures: "empty settings key", "unknown setting {key}",
  // "invalid value for {key}: {reason}", or save's text.
  util::Result<Settings, std::string> set_key(std::string_view key, json::Value value);

 private:
  std::filesystem::path path_;
  Settings settings_;
};

}  // namespace settings
