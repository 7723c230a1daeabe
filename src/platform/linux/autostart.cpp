#include "platform/linux/autostart.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "settings/paths.h"
#include "util/files.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace platform::autostart {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEnabled = "enabled";
constexpr std::string_view kDisabled = "disabled";

// Characters that make the Desktop Entry rules quote an argument.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// The string escapes of a desktop file value: backslash and the control
// characters that a value cannot hold literally.
std::string escape_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

util::Result<void, std::string> write_file(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec)
    return std::unexpected(fmt::format("could not create {}: {}", path.parent_path().string(), ec.message()));
  // Readable by the session that starts the program, as desktop files are.
  if (auto done = util::replace_atomically(path, text, 0644); !done)
    return std::unexpected(
        fmt::format("could not write {}: {}", path.string(), util::os_error_text(done.error().err)));
  return {};
}

}  // namespace

std::optional<fs::path> entry_path(std::string_view app_id) {
  fs::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    auto home = settings::home_dir();
    if (!home) return std::nullopt;
    base = *home / ".config";
  }
  return base / "autostart" / (std::string(app_id) + ".desktop");
}

util::Result<std::string, std::string> exec_argument(std::string_view argument) {
  if (!util::is_valid_utf8(argument))
    return std::unexpected(std::string("The program's path is not valid UTF-8"));
  std::string arg;
  for (char c : argument) {
    if (c == '%') {
      arg += "%%";
    } else {
      arg += c;
    }
  }
  if (!arg.empty() && arg.find_first_of(kReserved) == std::string::npos) return escape_value(arg);
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return escape_value(quoted);
}

util::Result<std::string, std::string> desktop_entry(const fs::path& executable) {
  auto exec = exec_argument(executable.string());
  if (!exec) return std::unexpected(exec.error());
  // GIO refuses an entry whose program it cannot find, and it looks for the
  // program before it turns "%%" back into "%": a path with "%" is started
  // through env, whose own path has none. (env would read a path that also
  // holds "=" as a variable; nobody installs a program under such a name.)
  if (executable.string().find('%') != std::string::npos) *exec = "env " + *exec;
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Hourlark\n"
      "Comment=Private time tracker\n"
      "Exec={} --background\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      *exec);
}

std::string status(std::string_view app_id) {
  auto path = entry_path(app_id);
  if (!path) return std::string(kDisabled);
  // An entry the session would skip does not start the program: one it cannot
  // read, one the user hid (the session settings' switch writes Hidden=true)
  // or one switched off for GNOME.
  GKeyFile* file = g_key_file_new();
  bool enabled = g_key_file_load_from_file(file, path->c_str(), G_KEY_FILE_NONE, nullptr);
  const auto flag = [&](const char* key, bool absent) {
    GError* error = nullptr;
    const bool v = g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, key, &error);
    if (error == nullptr) return v;
    g_error_free(error);
    return absent;
  };
  if (enabled) enabled = !flag("Hidden", false) && flag("X-GNOME-Autostart-enabled", true);
  g_key_file_free(file);
  return std::string(enabled ? kEnabled : kDisabled);
}

util::Result<std::string, std::string> set_enabled(std::string_view app_id, bool enabled,
                                                   const fs::path& executable) {
  auto path = entry_path(app_id);
  if (!path) return std::unexpected(std::string("unknown path"));
  // Asking for the state the entry already has changes nothing: a hidden
  // entry stays as the user left it when switched off again.
  const std::string before = status(app_id);
  if (before == (enabled ? kEnabled : kDisabled)) return before;
  if (enabled) {
    auto entry = desktop_entry(executable);
    if (!entry) return std::unexpected(entry.error());
    if (auto written = write_file(*path, *entry); !written) return std::unexpected(written.error());
  } else if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(
        fmt::format("could not remove {}: {}", path->string(), util::os_error_text(errno)));
  }
  return status(app_id);
}

}  // namespace platform::autostart
