/*
 * Turns an X11 window's class strings, or failing those its process id, into a display name and an
 * identifier. lookup asks the cache first, then find_entry, which offers desktop_entry up to four
 * candidate ids, and falls back to the class text itself when no desktop file answers. The process
 * name serves only when both class strings are empty, and that path neither reads nor fills the
 * cache.
 */
#include "platform/linux/app_names.h"

#include <gio/gdesktopappinfo.h>

#include <fstream>

#include "util/unicode.h"

namespace platform::linux_desktop {

namespace {

struct DesktopEntry {
  std::string id;
  std::string name;
};

std::optional<DesktopEntry> desktop_entry(const std::string& id) {
  GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
  if (info == nullptr) return std::nullopt;
  DesktopEntry entry{.id = id, .name = ""};
  // The string belongs to info, so it is copied before the unref.
  if (const char* name = g_app_info_get_name(G_APP_INFO(info))) entry.name = name;
  g_object_unref(info);
  // Cuts the eight characters of ".desktop": "firefox.desktop" is kept as "firefox".
  if (entry.id.ends_with(".desktop")) entry.id.resize(entry.id.size() - 8);
  if (entry.name.empty()) return std::nullopt;
  return entry;
}

// The desktop file whose id matches the class or instance name, as most
// applications install it ("org.gnome.Terminal", "firefox", "xterm").
std::optional<DesktopEntry> find_entry(const std::string& res_class, const std::string& res_name) {
  // The exact spelling goes before the lowercase one, and the class before the instance: "Firefox"
  // and "Navigator" try Firefox, firefox, Navigator, navigator.
  for (const std::string& base : {res_class, util::to_lower(res_class), res_name, util::to_lower(res_name)}) {
    if (base.empty() || base.find('/') != std::string::npos) continue;
    if (auto entry = desktop_entry(base + ".desktop")) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> process_name(long pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(in, name) || name.empty()) return std::nullopt;
  return util::make_valid_utf8(name);
}

std::optional<AppName> AppNames::lookup(const std::string& res_class, const std::string& res_name,
                                        std::optional<long> pid) {
  if (res_class.empty() && res_name.empty()) {
    // Without a class there is nothing stable to cache on.
    if (auto comm = pid ? process_name(*pid) : std::nullopt) return AppName{*comm, *comm};
    return std::nullopt;
  }
  const auto key = std::pair{res_class, res_name};
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  std::optional<AppName> name;
  if (auto entry = find_entry(res_class, res_name)) {
    name = AppName{util::make_valid_utf8(entry->name), entry->id};
  } else {
    const std::string& cls = res_class.empty() ? res_name : res_class;
    name = AppName{util::make_valid_utf8(cls), util::make_valid_utf8(cls)};
  }
  cache_.emplace(key, name);
  return name;
}

}  // namespace platform::linux_desktop
