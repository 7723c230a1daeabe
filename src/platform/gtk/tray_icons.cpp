/*
 * Writes two built-in SVG drawings to disk under the names that the header's constants give.
 * tray_icon_dir() works out a folder and touches nothing; install_tray_icons() creates the folder
 * it is given and fills it, reporting failure as text rather than by throwing.
 */
#include "platform/gtk/tray_icons.h"

#include <glib.h>

#include <system_error>

#include <fmt/format.h>

#include "util/files.h"
#include "util/os_error.h"

namespace platform::gtk {

namespace {

// A clock face: the ring and two hands.
constexpr std::string_view kIdleSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44" viewBox="0 0 44 44">
<circle cx="22" cy="22" r="16" fill="none" stroke="#bebebe" stroke-width="4"/>
<path d="M22 12v10l7 5" fill="none" stroke="#bebebe" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
)";

// The same face filled, with a dot on the hand's end: something runs.
constexpr std::string_view kRunningSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44" viewBox="0 0 44 44">
<circle cx="22" cy="22" r="18" fill="#bebebe"/>
<path d="M22 11v11l8 5" fill="none" stroke="#000" stroke-opacity="0.55" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="36" cy="8" r="5" fill="#bebebe"/>
</svg>
)";

}  // namespace

// With a runtime directory of /run/user/1000 and the id "demo" this gives
// /run/user/1000/demo/icons. The id must not start with a slash, because an absolute right-hand
// path would replace the runtime directory.
std::filesystem::path tray_icon_dir(std::string_view app_id) {
  return std::filesystem::path(g_get_user_runtime_dir()) / std::string(app_id) / "icons";
}

util::Result<std::filesystem::path, std::string> install_tray_icons(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(fmt::format("could not create {}: {}", dir.string(), ec.message()));
  // create_directories applies the default mode and leaves an existing folder's mode alone, so the
  // owner-only mode is set separately.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  for (const auto& [name, text] :
       {std::pair{kTrayIconIdle, kIdleSvg}, std::pair{kTrayIconRunning, kRunningSvg}}) {
    const auto path = dir / (std::string(name) + ".svg");
    // The first failure ends the loop; if the running icon fails, the idle one already written
    // stays in place.
    if (auto written = util::replace_atomically(path, text, 0644); !written) {
      return std::unexpected(
          fmt::format("could not write {}: {}", path.string(), util::os_error_text(written.error().err)));
    }
  }
  return dir;
}

}  // namespace platform::gtk
