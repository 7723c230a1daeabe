// Where the program keeps its files, launch at login (an XDG autostart
// entry), the two permission records as they stand on Linux (window capture
// with the desktop source in use or why there is none; reading browser
// addresses does not exist here) and opening addresses and folders outside
// the program. No command here changes anything but the autostart entry.
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "activity/clock.h"
#include "commands/registry.h"
#include "platform/gnome/extension_install.h"
#include "platform/linux/autostart.h"
#include "platform/linux/opener.h"
#include "platform/linux/session_presence.h"
#include "settings/paths.h"
#include "shell/desktop.h"
#include "util/try.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

Answer storage_paths(const Call& call) {
  return Response::json(settings::resolve_paths(call.app().data_dir()).to_value());
}

Answer status_word(util::Result<std::string, std::string> word) {
  if (!word) return std::unexpected(word.error());
  return Response::json(json::Value(*word));
}

Answer launch_at_login(const Call&) { return status_word(platform::autostart::status(settings::kAppId)); }

Answer set_launch_at_login(const Call& call) {
  const auto enabled = TRY(call.arg<bool>("enabled"));
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("could not find the program: " + ec.message());
  return status_word(platform::autostart::set_enabled(settings::kAppId, enabled, executable));
}

json::Value permission(std::string_view id, std::string_view name, std::string_view description,
                       bool required, bool granted, const std::string& session) {
  json::Value o = json::Value::object();
  o["id"] = id;
  o["name"] = name;
  o["description"] = description;
  o["required"] = required;
  o["granted"] = granted;
  // There is no system settings page to open for these on Linux.
  o["settingsUrl"] = "";
  o["sessionType"] = session;
  return o;
}

// The source family the capture loop reads, or why it has none, as the
// capture loop last told the store.
activity::CaptureStatus capture_health(const Call& call) {
  auto store = call.state().lock_store();
  if (!store) return {};
  return (*store)->capture_status(activity::now_ms());
}

Answer check_permissions(const Call& call) {
  const std::string session = platform::linux_desktop::capture_support(false).session_type;
  const activity::CaptureStatus health = capture_health(call);
  const bool readable = !health.capture_source.empty();
  std::string description =
      readable
          ? "Reads the application and window title in front through " + health.capture_source +
                ", to track and categorize active applications."
          : "Reads the application and window title in front, to track and categorize active applications.";
  if (!health.capture_problem.empty()) {
    std::string problem = health.capture_problem;
    problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
    description += " " + problem + ".";
  }
  json::Value out = json::Value::array();
  out.push_back(permission("accessibility", "Window capture", description, true, readable, session));
  out.push_back(
      permission("automation", "Automation",
                 "Allows Hourlark to read active tab URLs from supported web browsers to categorize "
                 "time spent on websites.",
                 false, false, session));
  return Response::json(out);
}

// Addresses and folders open in the desktop's default handler; what may be
// opened is checked first (see platform::opener).
Answer open_external(const Call& call) {
  const auto target = TRY(call.arg<std::string>("target"));
  const auto uri = TRY(platform::opener::checked_uri(target));
  // Opening is the command's work: a call that only reads its arguments
  // stops here.
  (void)call.env();
  TRY(platform::opener::open_uri(uri));
  return Response::null();
}

// Writes our GNOME Shell extension for this user, in the variant the running
// shell loads; answers the folder and the one step left to the user.
Answer install_gnome_extension(const Call& call) {
  (void)call.env();
  const auto major = platform::gnome::running_shell_major();
  if (!major) return std::unexpected(std::string("GNOME Shell is not running in this session"));
  const auto dir = platform::gnome::extension_dir();
  if (!dir) return std::unexpected(std::string("The folder for GNOME Shell extensions could not be found"));
  TRY(platform::gnome::install_extension(*dir, *major));
  json::Value out = json::Value::object();
  out["path"] = dir->string();
  out["enableCommand"] = platform::gnome::kExtensionEnableCommand;
  return Response::json(out);
}

}  // namespace

void add_system_commands(Registry& r) {
  r.add("open_external", open_external);
  r.add("storage_paths", storage_paths);
  r.add("launch_at_login", launch_at_login);
  r.add("set_launch_at_login", set_launch_at_login);
  r.add("check_permissions", check_permissions);
  r.add("install_gnome_extension", install_gnome_extension, Mode::Async);
}

}  // namespace commands
