#include "rpc/socket_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace {

TEST(SocketPath, NamesFollowTheHashRule) {
  EXPECT_EQ(rpc::socket_name(""), "v2-cbf29ce484222325.sock");
  // "a" is relative: it is made absolute first, so only an absolute path
  // that cannot be resolved keeps its bytes as typed.
  EXPECT_EQ(rpc::socket_hash_path("/no/such/dir/./x//y/"), "/no/such/dir/x/y/");
  EXPECT_EQ(rpc::socket_hash_path("/no/such/../dir"), "/no/such/../dir");
  EXPECT_EQ(rpc::socket_hash_path("//net/share"), "//net/share");
}

TEST(SocketPath, ExistingDirectoriesHashTheirResolvedPath) {
  testing_support::TempDir dir;
  auto real = std::filesystem::weakly_canonical(dir.path()).string();
  std::filesystem::create_directory(dir.path() / "data");
  std::filesystem::create_directory_symlink(dir.path() / "data", dir.path() / "link");
  std::string resolved = real + "/data";
  for (const std::string& spelled :
       {resolved, resolved + "/", real + "/./data", real + "/link", real + "/link/"}) {
    EXPECT_EQ(rpc::socket_hash_path(spelled), resolved) << spelled;
  }
}

TEST(SocketPath, LivesInThePlacesSocketFolderAndFitsSunPath) {
  testing_support::ScopedEnv no_cache("XDG_CACHE_HOME", std::nullopt);
  std::optional<testing_support::ScopedEnv> runtime;
  runtime.emplace("XDG_RUNTIME_DIR", "/run/user/1000");
  auto p = rpc::socket_paths("");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->dir, "/run/user/1000/hourlark");
  EXPECT_EQ(p->path, p->dir + "/v2-cbf29ce484222325.sock");

  // Without a runtime folder the home's cache holds it: a home of 62 bytes
  // gives a path of exactly 107 bytes, the most sun_path takes.
  runtime.emplace("XDG_RUNTIME_DIR", std::nullopt);
  const std::string home = "/" + std::string(61, 'h');
  std::optional<testing_support::ScopedEnv> home_env;
  home_env.emplace("HOME", home);
  p = rpc::socket_paths("");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->path, home + "/.cache/hourlark/cli/v2-cbf29ce484222325.sock");
  EXPECT_EQ(p->path.size(), 107u);
  home_env.emplace("HOME", home + "h");
  p = rpc::socket_paths("");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(),
            "the socket path " + home +
                "h/.cache/hourlark/cli/v2-cbf29ce484222325.sock is 108 bytes, "
                "longer than the 107 a Unix socket takes; set XDG_RUNTIME_DIR to a shorter folder");
}

}  // namespace
