// The window in front on KDE Plasma (KWin 5.27 and 6): a KWin script of ours
// (foreground_script.js, compiled into the program), loaded through KWin's
// Scripting interface on the session bus, reports the active window to a
// D-Bus object of ours on every activation, caption and full-screen change;
// foreground() answers the latest report. Reports are taken only from the
// connection that owns org.kde.KWin. The script is unloaded when the source
// is destroyed. Opened at start-up (main thread), or later by the capture
// thread when KWin was not up yet; used by the capture thread only. Every
// D-Bus call is bounded by kCallTimeoutMs.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/linux/app_names.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/window_report.h"
#include "util/result.h"

namespace platform::kwin {

inline constexpr int kCallTimeoutMs = 500;
inline constexpr const char* kScriptName = "hourlark-foreground";
inline constexpr const char* kObjectPath = "/com/tamblewick/hourlark/KWinForeground";
inline constexpr const char* kInterface = "com.tamblewick.hourlark.KWinForeground";

// The script's text with the bus name and object path it reports to.
std::string script_text(const std::string& bus_name);

class KWinForeground final : public ForegroundSource {
 public:
  // Loads the script into the KWin on the session bus. The error says why
  // there is no source (no KWin, the script refused), for the user.
  static util::Result<std::unique_ptr<KWinForeground>, std::string> open();
  ~KWinForeground() override;

  std::optional<activity::CaptureSample> foreground() override;

  struct Peer;

 private:
  explicit KWinForeground(std::unique_ptr<Peer> peer);

  std::unique_ptr<Peer> peer_;
  linux_desktop::AppNames names_;
};

}  // namespace platform::kwin
