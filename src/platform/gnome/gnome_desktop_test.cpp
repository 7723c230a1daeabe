// The GNOME source against a stand-in GNOME Shell on a private session bus
// (tests/support/gnome_shell_standin.py, which publishes the focus object
// with the interface read from our extension's own file): the reason while
// the extension does not answer, the window once it does, its changes, a
// forged report from another connection, idle and lock, and a shell that
// restarts without the extension. A real headless GNOME Shell does not start
// reliably enough here to be a test.
#include "platform/gnome/gnome_desktop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/gnome/extension_install.h"
#include "platform/linux/session_bus.h"
#include "testing/desktop_session.h"

namespace platform::gnome {
namespace {

using testing_support::Child;
using testing_support::has_program;
using testing_support::PrivateSessionBus;
using testing_support::wait_until;

constexpr const char* kStandin = "org.example.GnomeStandin";
constexpr const char* kStandinPath = "/org/example/GnomeStandin";

std::string source_dir() {
  const char* dir = std::getenv("HOURLARK_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

bool python_gio_here() {
  return system("/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null") == 0;
}

class GnomeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_program("dbus-daemon") || !python_gio_here())
      GTEST_SKIP() << "dbus-daemon or python3-gi is missing";
    bus_ = std::make_unique<PrivateSessionBus>();
    ASSERT_FALSE(bus_->address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    control_ = linux_desktop::SessionBus::open();
    ASSERT_TRUE(control_);
    start_shell();
  }

  void start_shell() {
    shell_.emplace(std::vector<std::string>{"/usr/bin/python3",
                                            source_dir() + "/tests/support/gnome_shell_standin.py",
                                            source_dir() + "/src/platform/gnome/extension/publisher.js"});
    ASSERT_TRUE(wait_until([&] { return control_->name_owner("org.gnome.Shell", 1000).has_value(); }));
  }

  void stop_shell() {
    shell_.reset();
    ASSERT_TRUE(wait_until([&] { return !control_->name_owner("org.gnome.Shell", 1000).has_value(); }));
  }

  void tell(const char* method, GVariant* args = nullptr) {
    auto reply = control_->call(kStandin, kStandinPath, kStandin, method, args, nullptr, 5000);
    ASSERT_TRUE(reply) << method << ": " << reply.error();
  }

  void set_focus(const char* title, const char* wm_class, int pid) {
    tell("SetFocus", g_variant_new("(sssib)", title, wm_class, "", pid, FALSE));
  }

  // Messages from one connection reach another in the order sent.
  void ping_every_other_connection() {
    auto names = control_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "ListNames", nullptr, "(as)", 5000);
    ASSERT_TRUE(names) << names.error();
    GVariantIter* iter = nullptr;
    const char* name = nullptr;
    g_variant_get(names->get(), "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &name)) {
      if (name[0] != ':' || control_->unique_name() == name) continue;
      auto pong = control_->call(name, "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, 5000);
      EXPECT_TRUE(pong) << name << ": " << pong.error();
    }
    g_variant_iter_free(iter);
  }

  std::unique_ptr<GnomeDesktop> open_source() {
    return GnomeDesktop::open([this] { return now_; });
  }

  std::optional<std::string> wait_for_title(GnomeDesktop& source, const std::string& title) {
    std::optional<std::string> seen;
    wait_until([&] {
      auto sample = source.foreground();
      seen = sample ? std::optional(sample->title) : std::nullopt;
      return seen == title;
    });
    return seen;
  }

  std::unique_ptr<PrivateSessionBus> bus_;
  std::unique_ptr<linux_desktop::SessionBus> control_;
  std::optional<Child> shell_;
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(GnomeDesktopTest, SaysWhyUntilTheExtensionAnswersThenFollowsItsReports) {
  EXPECT_EQ(running_shell_major(), 43);
  set_focus("Report.odt - LibreOffice Writer", "libreoffice-writer", 4242);
  auto source = open_source();
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->foreground());
  EXPECT_EQ(source->unavailable_reason(), std::string(kExtensionMissingReason));

  // Enabled later: looked for again only once the retry interval has passed.
  tell("EnableExtension");
  now_ += kExtensionRetry / 2;
  EXPECT_FALSE(source->foreground());
  now_ += kExtensionRetry;
  EXPECT_EQ(wait_for_title(*source, "Report.odt - LibreOffice Writer"), "Report.odt - LibreOffice Writer");
  EXPECT_EQ(source->unavailable_reason(), std::nullopt);

  // A change reaches the source through the shell's signal.
  set_focus("Terminal", "gnome-terminal-server", 77);
  EXPECT_EQ(wait_for_title(*source, "Terminal"), "Terminal");

  // Nothing focused is no window, and the extension still counts as there.
  set_focus("", "", 0);
  EXPECT_TRUE(wait_until([&] { return !source->foreground(); }));
  EXPECT_EQ(source->unavailable_reason(), std::nullopt);
}

TEST_F(GnomeDesktopTest, TakesReportsOnlyFromTheShellsConnection) {
  tell("EnableExtension");
  set_focus("Real window", "real", 1);
  auto source = open_source();
  ASSERT_TRUE(source);
  ASSERT_EQ(wait_for_title(*source, "Real window"), "Real window");

  GError* error = nullptr;
  ASSERT_TRUE(g_dbus_connection_emit_signal(
      control_->connection(), nullptr, "/com/tamblewick/hourlark/Focus", "com.tamblewick.hourlark.Focus",
      "FocusChanged", g_variant_new("(sssib)", "Forged", "forged", "", 2, FALSE), &error));
  ASSERT_TRUE(g_dbus_connection_flush_sync(control_->connection(), nullptr, &error));
  // Once every other connection answered a ping sent after it, the forged
  // signal has reached the source's connection and waits for its dispatch.
  ping_every_other_connection();
  auto sample = source->foreground();
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->title, "Real window");
}

TEST_F(GnomeDesktopTest, ReadsIdleAndLockAndForgetsTheExtensionWhenTheShellRestarts) {
  tell("EnableExtension");
  set_focus("Editor", "editor", 5);
  tell("SetIdle", g_variant_new("(t)", guint64{93'000}));
  auto source = open_source();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->idle_ms(), 93'000u);
  EXPECT_FALSE(source->screen_unavailable());
  tell("SetLocked", g_variant_new("(b)", TRUE));
  EXPECT_TRUE(wait_until([&] { return source->screen_unavailable(); }));
  tell("SetLocked", g_variant_new("(b)", FALSE));
  EXPECT_TRUE(wait_until([&] { return !source->screen_unavailable(); }));
  ASSERT_EQ(wait_for_title(*source, "Editor"), "Editor");

  // The shell restarts without the extension: no window and the reason, and
  // no idle reading while nobody answers (unknown, never "active").
  stop_shell();
  EXPECT_EQ(source->idle_ms(), std::nullopt);
  start_shell();
  EXPECT_TRUE(wait_until([&] { return !source->foreground() && source->unavailable_reason(); }));
  EXPECT_EQ(source->unavailable_reason(), std::string(kExtensionMissingReason));
}

}  // namespace
}  // namespace platform::gnome
