/*
 * Sets the base directory variables for the length of one case and compares every resolved place
 * with its expected path. The first test varies the variables with no user-dirs file present; the
 * second keeps them fixed and varies that file's content.
 */
#include "settings/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

using testing_support::ScopedEnv;

// Gives a missing path a text of its own, so it can be compared and shows up readably in a
// failure.
std::string text(const std::optional<fs::path>& p) { return p ? p->string() : "(none)"; }

TEST(Places, FollowTheBaseDirectoriesWithHomeFallbacks) {
  // A null pointer leaves the variable unset and "" sets it to an empty value; both must lead to
  // the same fallback.
  struct Case {
    const char* name;
    const char* data_home;
    const char* runtime_dir;
    const char* cache_home;
    std::string data;
    std::string socket;
  } cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, "/home/u/.local/share/hourlark",
       "/home/u/.cache/hourlark/cli"},
      {"all set", "/d", "/run/user/7", "/c", "/d/hourlark", "/run/user/7/hourlark"},
      {"no runtime dir: the cache", nullptr, nullptr, "/c", "/home/u/.local/share/hourlark",
       "/c/hourlark/cli"},
      {"empty values count as unset", "", "", "", "/home/u/.local/share/hourlark",
       "/home/u/.cache/hourlark/cli"},
      {"relative values are ignored", "rel/data", "run", "cache", "/home/u/.local/share/hourlark",
       "/home/u/.cache/hourlark/cli"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv home("HOME", "/home/u");
    // No user-dirs file can be read from this folder, which is why the downloads folder is
    // expected at home/Downloads in each case.
    ScopedEnv config("XDG_CONFIG_HOME", "/nonexistent-config");
    ScopedEnv data("XDG_DATA_HOME", c.data_home);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime_dir);
    ScopedEnv cache("XDG_CACHE_HOME", c.cache_home);
    const Places p = places();
    EXPECT_EQ(text(p.data_dir), c.data);
    EXPECT_EQ(text(p.socket_dir), c.socket);
    EXPECT_EQ(text(p.legacy_data_dir), "/home/u/Library/Application Support/com.tamblewick.hourlark");
    EXPECT_EQ(text(p.downloads_dir), "/home/u/Downloads");
    EXPECT_EQ(p.config_dir, fs::path("/nonexistent-config/hourlark"));
    // The functions that find one place alone must agree with places() under the same environment.
    EXPECT_EQ(data_dir(), p.data_dir);
    EXPECT_EQ(socket_dir(), p.socket_dir);
  }
}

TEST(Places, DownloadsFolderComesFromTheUserDirsFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"home relative", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", "/home/u/Telechargements"},
      {"absolute, after comments and other folders",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  "
       "XDG_DOWNLOAD_DIR=\"/data/dl/\"\n",
       "/data/dl"},
      {"the home itself means none", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/u/Downloads"},
      {"relative values are not paths", "XDG_DOWNLOAD_DIR=\"dl\"\n", "/home/u/Downloads"},
      {"unquoted lines are not read", "XDG_DOWNLOAD_DIR=$HOME/dl\n", "/home/u/Downloads"},
  };
  testing_support::TempDir config;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // places() reads it. Opening it also empties the file of the case before.
    std::ofstream(config.path() / "user-dirs.dirs") << c.file;
    ScopedEnv home("HOME", "/home/u");
    ScopedEnv config_home("XDG_CONFIG_HOME", config.path().c_str());
    // "/data/dl/" loses its trailing slash, and values that do not count end at home/Downloads.
    EXPECT_EQ(text(places().downloads_dir), c.expected);
  }
}

}  // namespace
}  // namespace settings
