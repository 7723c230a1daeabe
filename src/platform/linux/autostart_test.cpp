/*
 * Checks the autostart entry from its quoting rules up to a real launch through GIO. The first
 * test compares exec_argument with literal Exec values; the others point XDG_CONFIG_HOME into a
 * temporary directory, so entry_path, status and set_enabled work on files there. setenv changes
 * the whole process and is not undone, so each test that touches the entry sets the variable
 * before its first call into autostart.
 */
#include "platform/linux/autostart.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "testing/temp_dir.h"

namespace {

namespace autostart = platform::autostart;

TEST(AutostartTest, QuotesExecArgumentsByTheDesktopEntryRules) {
  struct Case {
    std::string argument;
    std::string exec;
  };
  // Two layers apply, first the quoting and then the escapes of the value. A single backslash
  // becomes two inside the quotes and four after escape_value; "$" becomes "\$" and then "\\$". A
  // "%" is doubled but is not reserved, so it alone brings no quotes, while the empty argument
  // needs them to exist at all.
  const std::vector<Case> cases = {
      {"/usr/bin/hourlark", "/usr/bin/hourlark"},
      {"/opt/My Apps/hourlark", R"("/opt/My Apps/hourlark")"},
      {"/opt/100%/hourlark", "/opt/100%%/hourlark"},
      {R"(/opt/a"b/hourlark)", R"("/opt/a\\"b/hourlark")"},
      {"/opt/$HOME/`x`", R"("/opt/\\$HOME/\\`x\\`")"},
      {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
      {"/opt/new\nline", "\"/opt/new\\nline\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    auto got = autostart::exec_argument(c.argument);
    ASSERT_TRUE(got) << c.argument;
    EXPECT_EQ(*got, c.exec) << c.argument;
  }
  // The byte 0xff occurs nowhere in valid UTF-8.
  EXPECT_FALSE(autostart::exec_argument("/opt/\xff/hourlark"));
}

TEST(AutostartTest, SwitchesTheEntryOnAndOff) {
  testing_support::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  const auto path = autostart::entry_path("com.example.app");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.path() / "config/autostart/com.example.app.desktop");
  EXPECT_EQ(autostart::status("com.example.app"), "disabled");

  auto on = autostart::set_enabled("com.example.app", true, "/opt/My Apps/hourlark");
  ASSERT_TRUE(on) << on.error();
  EXPECT_EQ(*on, "enabled");
  std::ifstream in(*path);
  std::stringstream text;
  text << in.rdbuf();
  // The line breaks at both ends make this match the whole Exec line, so nothing may stand before
  // the quoted path or after --background.
  EXPECT_NE(text.str().find("\nExec=\"/opt/My Apps/hourlark\" --background\n"), std::string::npos)
      << text.str();

  auto off = autostart::set_enabled("com.example.app", false, "/opt/My Apps/hourlark");
  ASSERT_TRUE(off) << off.error();
  EXPECT_EQ(*off, "disabled");
  EXPECT_FALSE(std::filesystem::exists(*path));
  // Switching off twice is no error.
  EXPECT_TRUE(autostart::set_enabled("com.example.app", false, "/x"));

  // A relative XDG_CONFIG_HOME is ignored for HOME/.config.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", dir.path().c_str(), 1);
  EXPECT_EQ(*autostart::entry_path("a"), dir.path() / ".config/autostart/a.desktop");
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Each case fixes the file's content and the status it must read as, then asks set_enabled for
// that same status and compares the file byte for byte. This pins the early return in set_enabled:
// without it a hidden entry would be deleted when switched off again.
TEST(AutostartTest, AnEntryTheSessionSkipsReadsDisabledAndAskingForTheSameStateChangesNothing) {
  testing_support::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  const auto path = *autostart::entry_path("com.example.app");
  // This is the exact text set_enabled writes for the path, so cases can append lines to it and
  // the end of the test can compare with it.
  const std::string ours = *autostart::desktop_entry("/usr/bin/hourlark");
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: absent
    const char* status;
  };
  const Case cases[] = {
      {"absent", std::nullopt, "disabled"},
      {"present", ours, "enabled"},
      {"hidden by the user", ours + "Hidden=true\n", "disabled"},
      {"switched off for GNOME",
       "[Desktop Entry]\nType=Application\nExec=/usr/bin/hourlark\nX-GNOME-Autostart-enabled=false\n",
       "disabled"},
      {"not a desktop entry", "garbage without a group\n", "disabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the case before is still there, since set_enabled left it alone; remove is no
    // error when there is none.
    std::filesystem::remove(path);
    if (c.file) write_text(path, *c.file);
    EXPECT_EQ(autostart::status("com.example.app"), c.status);
    // The same state again leaves the file as it was, the user's lines too.
    const bool on = std::string(c.status) == "enabled";
    // The path differs from the one in the file, so a needless rewrite would show in the
    // comparison below.
    auto again = autostart::set_enabled("com.example.app", on, "/elsewhere/hourlark");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, c.status);
    EXPECT_EQ(std::filesystem::exists(path), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(read_text(path), *c.file);
    }
  }
  // Switching a hidden entry on replaces it with one the session starts.
  write_text(path, ours + "Hidden=true\n");
  // Hidden=true makes the status "disabled", so this call does write, and the new entry replaces
  // the whole file, the Hidden line included.
  EXPECT_EQ(*autostart::set_enabled("com.example.app", true, "/usr/bin/hourlark"), "enabled");
  EXPECT_EQ(read_text(path), ours);
}

// GIO, which starts autostart entries on most desktops, must load and run
// the entry of a program whose path holds "%" and a blank.
TEST(AutostartTest, GioStartsAProgramWhosePathHoldsAPercentSign) {
  testing_support::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  const auto program = dir.path() / "100% sure" / "hourlark";
  const auto marker = dir.path() / "started";
  // The script writes its arguments to the marker, which thus shows both that it ran and what it
  // was given.
  write_text(program, "#!/bin/sh\necho \"$@\" > '" + marker.string() + "'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The blank brings quotes and the "%" is doubled and puts env in front, so the entry reads: env
  // ".../100%% sure/hourlark" --background.
  ASSERT_TRUE(autostart::set_enabled("com.example.app", true, program));

  const auto path = *autostart::entry_path("com.example.app");
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
  ASSERT_NE(info, nullptr) << read_text(path);
  GPid pid = 0;
  GError* error = nullptr;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for waitpid below, and G_SPAWN_SEARCH_PATH lets the
  // bare name env be found. The callback stores the child's process id in pid.
  const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
      info, nullptr, nullptr, static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH),
      nullptr, nullptr, [](GDesktopAppInfo*, GPid p, gpointer data) { *static_cast<GPid*>(data) = p; }, &pid,
      &error);
  g_object_unref(info);
  ASSERT_TRUE(launched) << (error ? error->message : "");
  int status = 0;
  // env replaces itself with the script and keeps the process id, so the marker is complete once
  // this wait returns.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(read_text(marker), "--background\n");
}

}  // namespace
