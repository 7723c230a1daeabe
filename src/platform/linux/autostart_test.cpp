#include "platform/linux/autostart.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
