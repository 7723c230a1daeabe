// A private KWin for tests: kwin_wayland on a virtual output with a session
// bus of its own (this process's session bus from then on, so that sources
// opened by the test find it), native GTK windows (tests/support/
// gtk_window.py), and KWin's Scripting interface to activate them and to ask
// which scripts are loaded. Killed with its clients when the object goes
// away. Header-only, for tests; one thread.
#pragma once

#include <stdlib.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/session_bus.h"
#include "testing/desktop_session.h"
#include "testing/temp_dir.h"
#include "util/result.h"

namespace testing_support {

// Whether KWin, a bus daemon and the windows' GTK binding are installed.
inline bool kwin_runs_here() {
  return std::filesystem::exists("/usr/bin/kwin_wayland") &&
         std::filesystem::exists("/usr/bin/dbus-daemon") &&
         system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\")' 2>/dev/null") == 0;
}

class KWinSession {
 public:
  // KWin and every client started here get `extra_env` on top of the bus,
  // a private home, runtime folder and Wayland display. With `start_kwin`
  // false only the bus runs until start(): a session whose KWin is not up yet.
  explicit KWinSession(const std::vector<std::string>& extra_env = {}, bool start_kwin = true) {
    if (bus_.address().empty()) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    std::filesystem::create_directories(home());
    std::filesystem::permissions(tmp_.path(), std::filesystem::perms::owner_all);
    // The installed binary carries file capabilities that a test process
    // cannot take on; a copy has none. KWin wants its own name.
    std::filesystem::create_directories(tmp_.path() / "bin");
    std::filesystem::copy_file("/usr/bin/kwin_wayland", tmp_.path() / "bin/kwin_wayland");
    env_ = {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(),
            "XDG_RUNTIME_DIR=" + tmp_.path().string(),
            "HOME=" + home().string(),
            "XDG_CONFIG_HOME=" + (home() / ".config").string(),
            "XDG_DATA_HOME=" + (home() / ".local/share").string(),
            "XDG_CACHE_HOME=" + (home() / ".cache").string(),
            "WAYLAND_DISPLAY=wayland-test",
            "GDK_BACKEND=wayland",
            "QT_QPA_PLATFORM=offscreen"};
    env_.insert(env_.end(), extra_env.begin(), extra_env.end());
    if (start_kwin) start();
  }

  // Starts KWin and waits until its scripting interface answers.
  void start() {
    if (env_.empty() || kwin_) return;
    kwin_.emplace(
        std::vector<std::string>{(tmp_.path() / "bin/kwin_wayland").string(), "--virtual", "--no-lockscreen",
                                 "--socket", "wayland-test", "--width", "1024", "--height", "768"},
        env_, tmp_.file("kwin.log"));
    probe_ = platform::linux_desktop::SessionBus::open();
    // KWin takes its name before its scripting interface is up.
    ready_ = probe_ && wait_until([&] {
               return scripting("isScriptLoaded", g_variant_new("(s)", "probe"), "(b)").has_value();
             });
  }

  // Once KWin's scripting interface answers.
  bool ready() const { return ready_; }
  // What KWin's clients get: the program under test among them.
  const std::vector<std::string>& env() const { return env_; }
  std::filesystem::path home() const { return tmp_.path() / "home"; }
  // KWin's Wayland socket, whole, for clients of the test's own process.
  std::string wayland_socket() const { return tmp_.file("wayland-test"); }
  std::string file(const std::string& name) const { return tmp_.file(name); }

  // A GTK window from `script` (tests/support/gtk_window.py) with `app_id`;
  // SIGUSR1 renames it to `renamed`, SIGUSR2 makes it full-screen.
  Child open_window(const std::string& script, const std::string& title, const std::string& renamed,
                    const std::string& app_id) {
    return Child({"/usr/bin/python3", script, title, renamed, app_id}, env_, tmp_.file("windows.log"));
  }

  // Runs a one-off KWin script of the test's own.
  bool run_script(const std::string& text) {
    const auto path = tmp_.path() / ("helper" + std::to_string(++scripts_) + ".js");
    std::ofstream(path) << text;
    const std::string name = "test-helper-" + std::to_string(scripts_);
    auto id = scripting("loadScript", g_variant_new("(ss)", path.c_str(), name.c_str()), "(i)");
    return id && scripting("start", nullptr, nullptr).has_value();
  }

  bool activate(const std::string& caption) {
    return run_script(
        "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
        "for (var i = 0; i < all.length; i++) {\n"
        "  if (all[i].caption !== \"" +
        caption +
        "\") continue;\n"
        "  if (workspace.activeWindow !== undefined) workspace.activeWindow = all[i];\n"
        "  else workspace.activeClient = all[i];\n"
        "}\n");
  }

  bool script_loaded(const char* name) {
    auto reply = scripting("isScriptLoaded", g_variant_new("(s)", name), "(b)");
    gboolean yes = FALSE;
    if (reply) g_variant_get(reply->get(), "(b)", &yes);
    return yes != FALSE;
  }

  util::Result<platform::linux_desktop::Variant, std::string> scripting(const char* method, GVariant* args,
                                                                        const char* reply_type) {
    return probe_->call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method, args, reply_type,
                        5000);
  }

 private:
  PrivateSessionBus bus_;
  TempDir tmp_;
  std::vector<std::string> env_;
  std::optional<Child> kwin_;
  std::unique_ptr<platform::linux_desktop::SessionBus> probe_;
  bool ready_ = false;
  int scripts_ = 0;
};

}  // namespace testing_support
