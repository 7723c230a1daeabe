// Names of X11 applications as the desktop shows them: the installed desktop
// file that belongs to a window's class (through GIO), else the class, else
// the process name. Results are cached per class. One thread at a time.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform::linux_desktop {

struct AppName {
  std::string display_name;  // never empty
  std::string identifier;    // the desktop-file id without ".desktop", else the class
};

class AppNames {
 public:
  // res_class and res_name from WM_CLASS; pid from _NET_WM_PID (for the
  // process name when the window has no class). None when nothing names it.
  std::optional<AppName> lookup(const std::string& res_class, const std::string& res_name,
                                std::optional<long> pid);

 private:
  std::map<std::pair<std::string, std::string>, std::optional<AppName>> cache_;
};

// /proc/PID/comm without its line break; none when unreadable.
std::optional<std::string> process_name(long pid);

}  // namespace platform::linux_desktop
