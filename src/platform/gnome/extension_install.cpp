#include "platform/gnome/extension_install.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string_view>

#include "platform/linux/session_bus.h"
#include "util/files.h"
#include "util/os_error.h"

namespace platform::gnome {

extern const std::string_view kPublisherScript;  // extension/publisher.js, generated
extern const std::string_view kLegacyEntry;      // extension/extension_legacy.js
extern const std::string_view kModuleEntry;      // extension/extension_module.js

namespace {

// The first shell that loads extensions as ES modules only.
constexpr int kFirstModuleShell = 45;
constexpr int kShellTimeoutMs = 500;

std::string metadata(int shell_major) {
  // The shell refuses an extension whose list lacks its own version.
  const std::string_view versions =
      shell_major < kFirstModuleShell ? R"("43", "44")" : R"("45", "46", "47", "48", "49", "50")";
  return fmt::format(R"({{
  "uuid": "{}",
  "name": "Hourlark window reporter",
  "description": "Tells Hourlark, the time tracker on this computer, which window is in front.",
  "shell-version": [{}],
  "version": 1
}}
)",
                     kExtensionUuid, versions);
}

}  // namespace

std::vector<ExtensionFile> extension_files(int shell_major) {
  std::string entry(shell_major < kFirstModuleShell ? kLegacyEntry : kModuleEntry);
  constexpr std::string_view marker = "// @PUBLISHER@\n";
  if (const auto at = entry.find(marker); at != std::string::npos) {
    entry.replace(at, marker.size(), kPublisherScript);
  }
  return {{"metadata.json", metadata(shell_major)}, {"extension.js", std::move(entry)}};
}

std::optional<int> running_shell_major() {
  auto bus = linux_desktop::SessionBus::open();
  if (!bus) return std::nullopt;
  auto reply = bus->call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.gnome.Shell", "ShellVersion"), "(v)", kShellTimeoutMs);
  if (!reply) return std::nullopt;
  GVariant* inner = nullptr;
  g_variant_get(reply->get(), "(v)", &inner);
  linux_desktop::Variant owned(inner);
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING)) return std::nullopt;
  const char* version = g_variant_get_string(inner, nullptr);
  char* end = nullptr;
  const long major = std::strtol(version, &end, 10);
  if (end == version || major <= 0 || major > 1000) return std::nullopt;
  return static_cast<int>(major);
}

std::optional<std::filesystem::path> extension_dir() {
  std::filesystem::path data_home;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    data_home = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    data_home = std::filesystem::path(home) / ".local/share";
  } else {
    return std::nullopt;
  }
  return data_home / "gnome-shell/extensions" / kExtensionUuid;
}

util::Result<void, std::string> install_extension(const std::filesystem::path& dir, int shell_major) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(fmt::format("cannot create {}: {}", dir.string(), ec.message()));
  for (const auto& file : extension_files(shell_major)) {
    if (auto written = util::replace_atomically(dir / file.name, file.text, 0644); !written) {
      return std::unexpected(fmt::format("cannot write {}: {}", (dir / file.name).string(),
                                         util::os_error_text(written.error().err)));
    }
  }
  return {};
}

}  // namespace platform::gnome
