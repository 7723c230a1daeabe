// The desktop program's fixed configuration, compiled in: its identity, the
// main window's label and sizes, and the content security policy its pages
// are served with. Nothing here is read at run time.
#pragma once

#include <string_view>

#include "platform/gtk/web_assets.h"
#include "settings/paths.h"

namespace shell {

inline constexpr std::string_view kAppId = settings::kAppId;
inline constexpr std::string_view kProductName = "hourlark";
inline constexpr std::string_view kVersion = "0.9.12";

// The one window the program creates at start, hidden until setup shows it.
inline constexpr std::string_view kMainLabel = "main";
inline constexpr int kMainWidth = 1160;
inline constexpr int kMainHeight = 780;
inline constexpr int kMainMinWidth = 720;
inline constexpr int kMainMinHeight = 560;

inline constexpr std::string_view kContentSecurityPolicy = platform::gtk::kContentSecurityPolicy;

}  // namespace shell
