// The GNOME source against a real GNOME Shell 43: gnome-shell --headless on a
// virtual monitor with private session and system buses, our extension
// installed as the settings screen installs it and enabled through the
// shell's Extensions interface, and native GTK windows opened, renamed and closed.
#include "platform/gnome/gnome_desktop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "platform/gnome/extension_install.h"
#include "platform/linux/session_bus.h"
#include "testing/desktop_session.h"
#include "testing/temp_dir.h"

namespace platform::gnome {
namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::wait_until;

std::string source_dir() {
  const char* dir = std::getenv("HOURLARK_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

bool shell_runs_here() {
  return fs::exists("/usr/bin/gnome-shell") && fs::exists("/usr/bin/dbus-daemon") &&
         system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\")' 2>/dev/null") == 0;
}

class ShellSession {
 public:
  ShellSession() {
    setenv("DBUS_SESSION_BUS_ADDRESS", session_bus_.address().c_str(), 1);
    fs::permissions(tmp_.path(), fs::perms::owner_all);
    home_ = tmp_.path() / "home";
    fs::create_directories(home_);
    env_ = {"DBUS_SESSION_BUS_ADDRESS=" + session_bus_.address(),
            // The shell asks logind and others on the system bus; a private
            // one where nobody answers is enough.
            "DBUS_SYSTEM_BUS_ADDRESS=" + system_bus_.address(), "XDG_RUNTIME_DIR=" + tmp_.path().string(),
            "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
            "XDG_CACHE_HOME=" + (home_ / ".cache").string(), "WAYLAND_DISPLAY=wayland-shell",
            "GDK_BACKEND=wayland", "XDG_CURRENT_DESKTOP=GNOME"};
    // Installed before the shell starts: a running Wayland shell finds new
    // extensions only at its next start, as for a user.
    extension_dir_ = home_ / ".local/share/gnome-shell/extensions" / kExtensionUuid;
    installed_ = install_extension(extension_dir_, 43).has_value();
    shell_.emplace(
        std::vector<std::string>{"gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                                 "1280x800", "--wayland-display", "wayland-shell"},
        env_, tmp_.file("shell.log"));
    probe_ = linux_desktop::SessionBus::open();
    // Ready once the shell has started and found our extension.
    ready_ = installed_ && probe_ && wait_until([&] { return extension_state() > 0; });
  }

  // The shell's state of our extension: 1 enabled, 2 disabled, 6 initialized;
  // 0 while it does not know it.
  double extension_state() {
    auto info = probe_->call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                             "GetExtensionInfo", g_variant_new("(s)", kExtensionUuid), "(a{sv})", 1000);
    if (!info) return 0;
    GVariant* fields = g_variant_get_child_value(info->get(), 0);
    double state = 0;
    if (!g_variant_lookup(fields, "state", "d", &state)) state = 0;
    g_variant_unref(fields);
    return state;
  }

  bool overview_shown() {
    auto reply = probe_->call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", "org.gnome.Shell", "OverviewActive"), "(v)", 1000);
    if (!reply) return true;
    GVariant* value = nullptr;
    g_variant_get(reply->get(), "(v)", &value);
    const bool shown = g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
    return shown;
  }

  bool set_overview(bool shown) {
    return probe_
        ->call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
               g_variant_new("(ssv)", "org.gnome.Shell", "OverviewActive", g_variant_new_boolean(shown)),
               nullptr, 1000)
        .has_value();
  }

  bool ready() const { return ready_; }

  Child open_window(const std::string& title, const std::string& renamed) {
    // The shell shows the overview, where no window has the focus, once its
    // start-up animation ends.
    wait_until([&] { return set_overview(false) && !overview_shown(); });
    return Child({"/usr/bin/python3", source_dir() + "/tests/support/gtk_window.py", title, renamed,
                  "org.example.ShellProbe"},
                 env_, tmp_.file("windows.log"));
  }

  // What `gnome-extensions enable` asks of the shell.
  bool enable_extension() {
    auto reply = probe_->call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                              "EnableExtension", g_variant_new("(s)", kExtensionUuid), "(b)", 5000);
    gboolean ok = FALSE;
    if (reply) g_variant_get(reply->get(), "(b)", &ok);
    return ok != FALSE && wait_until([&] { return extension_state() == 1; });
  }

 private:
  testing_support::PrivateSessionBus session_bus_;
  testing_support::PrivateSessionBus system_bus_;
  testing_support::TempDir tmp_;
  fs::path home_;
  fs::path extension_dir_;
  std::vector<std::string> env_;
  std::optional<Child> shell_;
  std::unique_ptr<linux_desktop::SessionBus> probe_;
  bool installed_ = false;
  bool ready_ = false;
};

std::optional<activity::CaptureSample> wait_for_title(ForegroundSource& source, const std::string& title) {
  std::optional<activity::CaptureSample> seen;
  wait_until([&] {
    seen = source.foreground();
    return seen && seen->title == title;
  });
  return seen;
}

// Sends a FocusChanged signal with a forged window straight to every
// connection on the bus, then a ping, so that the forgery has reached our
// connection by the time this returns.
void forge_focus_signal() {
  auto bus = linux_desktop::SessionBus::open();
  auto names = bus->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                         nullptr, "(as)", 5000);
  if (!names) return;
  GVariantIter* iter = nullptr;
  const char* name = nullptr;
  g_variant_get(names->get(), "(as)", &iter);
  while (g_variant_iter_loop(iter, "&s", &name)) {
    if (name[0] != ':') continue;
    g_dbus_connection_emit_signal(bus->connection(), name, "/com/tamblewick/hourlark/Focus",
                                  "com.tamblewick.hourlark.Focus", "FocusChanged",
                                  g_variant_new("(sssib)", "Forged", "forger", "forger", 1, FALSE), nullptr);
    (void)bus->call(name, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, 2000);
  }
  g_variant_iter_free(iter);
}

TEST(GnomeDesktopTest, ReadsTheFocusedWindowOnceTheExtensionIsEnabledAndTrustsOnlyTheShell) {
  if (!shell_runs_here()) GTEST_SKIP() << "gnome-shell or python3-gi is not installed";
  ShellSession session;
  ASSERT_TRUE(session.ready()) << "GNOME Shell did not start on the private buses";

  auto source = GnomeDesktop::open();
  ASSERT_TRUE(source);
  // Installed but not enabled: no window, and the reason with the step.
  EXPECT_FALSE(source->foreground());
  ASSERT_TRUE(source->unavailable_reason());
  EXPECT_NE(source->unavailable_reason()->find("gnome-extensions enable hourlark@tamblewick.com"),
            std::string::npos);
  EXPECT_TRUE(wait_until([&] { return source->idle_reading().has_value(); }))
      << "Mutter's idle monitor answers";
  EXPECT_FALSE(source->screen_unavailable());

  ASSERT_TRUE(session.enable_extension());
  // A new window takes the focus.
  Child alpha = session.open_window("Alpha window", "Alpha window");
  auto first = wait_for_title(*source, "Alpha window");
  ASSERT_TRUE(first && first->title == "Alpha window")
      << "the enabled extension is picked up; in front: " << (first ? first->title : "nothing") << "; "
      << source->unavailable_reason().value_or("");
  EXPECT_FALSE(source->unavailable_reason());
  EXPECT_EQ(first->app, "org.example.ShellProbe");
  EXPECT_FALSE(first->present);

  // So does the next; its title changes, it goes full screen, and when it
  // closes the focus goes back.
  Child beta = session.open_window("Beta window", "Beta renamed");
  ASSERT_TRUE(wait_for_title(*source, "Beta window"));
  beta.signal(SIGUSR1);
  ASSERT_TRUE(wait_for_title(*source, "Beta renamed"));
  beta.signal(SIGUSR2);
  std::optional<activity::CaptureSample> full;
  EXPECT_TRUE(wait_until([&] {
    full = source->foreground();
    return full && full->present;
  }));

  forge_focus_signal();
  auto after_forgery = source->foreground();
  ASSERT_TRUE(after_forgery);
  EXPECT_EQ(after_forgery->title, "Beta renamed") << "a signal from another connection is ignored";

  beta.signal(SIGTERM);
  EXPECT_TRUE(wait_for_title(*source, "Alpha window")) << "the focus returns to the first window";
}

TEST(GnomeExtensionFiles, PickTheEntryStyleByShellVersion) {
  struct Case {
    int shell;
    const char* entry_mark;
    const char* version;
  } cases[] = {
      {43, "imports.gi", "\"43\""},
      {44, "imports.gi", "\"44\""},
      {45, "export default class", "\"45\""},
      {48, "export default class", "\"48\""},
  };
  for (const auto& c : cases) {
    auto files = extension_files(c.shell);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "metadata.json");
    EXPECT_NE(files[0].text.find(c.version), std::string::npos) << c.shell;
    EXPECT_NE(files[0].text.find(kExtensionUuid), std::string::npos);
    EXPECT_NE(files[1].text.find(c.entry_mark), std::string::npos) << c.shell;
    EXPECT_NE(files[1].text.find("class HourlarkFocusPublisher"), std::string::npos)
        << "the publisher is inlined";
    EXPECT_EQ(files[1].text.find("@PUBLISHER@"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::gnome
