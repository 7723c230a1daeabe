/*
 * Runs install, uninstall and make_absolute against the real file system, with HOME pointing to a
 * temporary folder in the fixture's tests so that the user's own ~/.local/bin is not touched. The
 * link leads to the test program, since that is the running executable. Results are checked both
 * in the reply and on disk.
 */
#include "local_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "file_paths.h"
#include "kelo_test_support.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kelo_testing::ScopedEnv;
using testing_support::TempDir;

class LocalCommands : public ::testing::Test {
 protected:
  LocalCommands() : home_env_("HOME", home_.path().string()) {}
  std::string link() const { return (home_.path() / ".local/bin/kelo").string(); }
  // Must be declared before home_env_: members are built in this order, and the variable takes its
  // value from this folder's path.
  TempDir home_;
  ScopedEnv home_env_;
};

TEST_F(LocalCommands, InstallPathLinksOnceAndThenLeavesTheLinkAlone) {
  const auto first = kelo::install_path(std::nullopt);
  ASSERT_TRUE(first.ok) << first.error->message;
  const std::string self = kelo::own_executable().value();
  EXPECT_EQ(json::dump(*first.data),
            R"({"executable":")" + self + R"(","path":")" + link() + R"(","unchanged":false})");
  EXPECT_EQ(fs::read_symlink(link()).string(), self);

  // The link now stores exactly the executable's path, the one case in which an existing entry
  // counts as success.
  const auto second = kelo::install_path(std::nullopt);
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(second.data->at("unchanged").get<bool>());
}

TEST_F(LocalCommands, InstallPathNeverReplacesSomethingElse) {
  fs::create_directories(fs::path(link()).parent_path());
  {
    std::ofstream keep(link());
    keep << "mine";
  }
  auto file = kelo::install_path(std::nullopt);
  ASSERT_TRUE(file.error);
  EXPECT_EQ(file.error->code, "FAILED");
  EXPECT_EQ(file.error->message, link() + " already exists; nothing was replaced");
  std::ifstream in(link());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");

  fs::remove(link());
  // A link that leads elsewhere is refused like a file, and must still point there afterwards.
  fs::create_symlink("/bin/true", link());
  EXPECT_EQ(kelo::install_path(std::nullopt).error->message,
            link() + " already exists; nothing was replaced");
  EXPECT_EQ(fs::read_symlink(link()), "/bin/true");
}

TEST_F(LocalCommands, InstallPathIntoARelativeFolderAndWithoutHome) {
  const auto cwd = fs::current_path();
  fs::current_path(home_.path());
  const auto r = kelo::install_path(std::string("tools/bin"));
  // Put back before the ASSERT, which could leave the function and keep later tests in this
  // folder.
  fs::current_path(cwd);
  ASSERT_TRUE(r.ok) << r.error->message;
  EXPECT_EQ(r.data->at("path").get<std::string>(), (home_.path() / "tools/bin/kelo").string());

  // Hides the fixture's HOME for the rest of the test. An explicit folder does not need HOME, so
  // the empty one gets as far as make_absolute.
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(kelo::install_path(std::nullopt).error->message, "HOME is not set; pass --dir");
  EXPECT_EQ(std::get<kelo::Response>(kelo::uninstall_path()).error->message, "HOME is not set");
  EXPECT_EQ(kelo::install_path(std::string("")).error->message, "cannot make an empty path absolute");
}

TEST_F(LocalCommands, UninstallPathRemovesOnlyThatOneEntry) {
  auto nothing = kelo::uninstall_path();
  EXPECT_EQ(std::get<kelo::ReadyText>(nothing).text, "No installed kelo at " + link());

  ASSERT_TRUE(kelo::install_path(std::nullopt).ok);
  EXPECT_EQ(std::get<kelo::ReadyText>(kelo::uninstall_path()).text, "Removed " + link());
  // symlink_status looks at the entry itself; a plain exists would also be false for a link left
  // behind with a missing target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link())));
  EXPECT_TRUE(fs::exists(kelo::own_executable().value()));

  // Puts a directory where the link would be, which unlink cannot remove.
  fs::create_directories(link());
  auto dir = kelo::uninstall_path();
  ASSERT_TRUE(std::holds_alternative<kelo::Response>(dir));
  EXPECT_EQ(std::get<kelo::Response>(dir).error->code, "FAILED");
  EXPECT_TRUE(fs::is_directory(link()));
}

TEST(FilePaths, MakeAbsoluteByTextAlone) {
  const std::string cwd = fs::current_path().string();
  // Two leading slashes survive while repeats further in collapse, and the trailing slash of the
  // first case is kept.
  const std::pair<const char*, std::string> cases[] = {
      {"/a//b/./c/", "/a/b/c/"},
      {"/a/../b", "/a/../b"},
      {"x/./y", cwd + "/x/y"},
      {"//net/x", "//net/x"},
      {"/", "/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(kelo::make_absolute(in).value(), out) << in;
}

}  // namespace
