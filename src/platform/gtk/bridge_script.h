// The script every page of our own origin gets before its own scripts run:
// `window.__hourlark` with the window's label, `invoke` (the per-launch
// invoke key kept in the script's closure, never visible to the page) and
// `listen`, plus the seeding of the theme and shape words into the page's
// storage. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform::gtk {

// The name of the script message channel the bridge posts to.
inline constexpr std::string_view kMessageChannel = "hourlark";

// A fresh invoke key: 32 random bytes from the system's entropy source, as
// 64 hexadecimal digits. Throws when the entropy source fails (start-up then
// ends).
std::string new_invoke_key();

// The bridge script for the window `label`.
std::string bridge_script(std::string_view label, std::string_view key, std::string_view theme,
                          std::string_view shape);

// The script that delivers one event to the page's listeners; `payload_json`
// is JSON text.
std::string event_script(std::string_view event, std::string_view payload_json);

}  // namespace platform::gtk
