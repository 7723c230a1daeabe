/*
 * Keeps settings.json and the record in memory in step: the held record changes only after the new
 * text has replaced the file. A single-key change goes through the JSON form of the held record,
 * is read back as a full record and then takes the same way to disk as a whole-record save.
 * Failures travel back as ready-made texts, whereas an unreadable settings file is no failure: it
 * is set aside and the defaults take its place.
 */
#include "settings/settings_file.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "util/files.h"
#include "util/os_error.h"

namespace settings {
namespace {

using util::os_error_text;

std::int64_t unix_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A clock set before 1970 gives a negative count; 0 keeps the suffix of the moved file all
  // digits.
  return ms < 0 ? 0 : ms;
}

// A failure leaves `path` as it was.
util::Result<void, std::string> replace_file(const std::filesystem::path& path, std::string_view text) {
  auto replaced = util::replace_atomically(path, text, 0600);
  if (replaced) return {};
  const bool renaming = replaced.error().step == util::ReplaceError::Step::Rename;
  return std::unexpected(fmt::format("could not {} settings: {}", renaming ? "replace" : "write",
                                     os_error_text(replaced.error().err)));
}

}  // namespace

util::Result<SettingsFile, std::string> SettingsFile::load(const std::filesystem::path& config_dir) {
  std::error_code ec;
  std::filesystem::create_directories(config_dir, ec);
  if (ec) return std::unexpected("could not create config dir: " + os_error_text(ec.value()));

  std::filesystem::path path = config_dir / "settings.json";
  Settings settings;
  auto text = util::read_file(path);
  // A failed read becomes an empty error, so it joins the parse failures; the text is not shown.
  auto read = text ? Settings::from_json(*text) : std::unexpected(std::string());
  if (read) {
    settings = std::move(*read);
  } else {
    struct stat st;
    // lstat looks at the entry itself, so a dangling link counts as present and is moved, while an
    // absent file skips the whole block.
    if (::lstat(path.c_str(), &st) == 0) {
      std::filesystem::path aside = path;
      aside.replace_extension(fmt::format("corrupt-{}", unix_ms()));
      if (::rename(path.c_str(), aside.c_str()) == 0) {
        fmt::print(stderr, "settings.json was unreadable; moved to {}\n", aside.string());
      } else {
        // errno is copied before the calls that build the message can overwrite it.
        const int err = errno;
        fmt::print(stderr, "settings.json was unreadable and could not be moved to {}: {}\n", aside.string(),
                   os_error_text(err));
      }
    }
  }
  return SettingsFile(std::move(path), Settings::sanitize(std::move(settings)));
}

util::Result<Settings, std::string> SettingsFile::save(Settings settings) {
  Settings sanitized = Settings::sanitize(std::move(settings));
  if (auto written = replace_file(path_, sanitized.to_json()); !written)
    return std::unexpected(std::move(written).error());
  // Assigned only after the write has succeeded, so the early return above keeps the old record.
  settings_ = std::move(sanitized);
  return settings_;
}

util::Result<Settings, std::string> SettingsFile::set_key(std::string_view key, json::Value value) {
  if (key.empty()) return std::unexpected(std::string("empty settings key"));
  const auto unknown = [&] { return std::unexpected(fmt::format("unknown setting {}", key)); };

  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    // Empty parts are kept: "breaks..enabled" gives "breaks", "" and "enabled", and the lookup
    // then refuses "".
    std::size_t dot = key.find('.', start);
    names.push_back(key.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }

  // The JSON form's objects are maps: a value handed in keeps the last of a
  // repeated key and has its keys in byte order, like the stored form.
  json::Value root = json::ordered(Settings::to_value(settings_));
  json::Value* current = &root;
  // Stops one name short, leaving `current` at the parent object. Arrays are refused on the way,
  // so "breaks.schedules.0" is unknown.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    auto it = current->find(names[i]);
    if (it == current->end() || !it->is_object()) return unknown();
    current = &*it;
  }
  auto last = current->find(names.back());
  // Only an existing key can be replaced, so a misspelt one adds nothing.
  if (last == current->end()) return unknown();
  *last = json::ordered(json::sorted(value));

  auto changed = Settings::from_value(root);
  if (!changed) return std::unexpected(fmt::format("invalid value for {}: {}", key, changed.error()));
  return save(std::move(*changed));
}

}  // namespace settings
