#include "rpc/socket_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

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

TEST(SocketPath, LivesInTheCachesFolderOfHome) {
  const char* old = getenv("HOME");
  std::string saved = old ? old : "";
  setenv("HOME", "/home/someone", 1);
  auto p = rpc::socket_paths("");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->dir, "/home/someone/Library/Caches/com.tamblewick.hourlark/cli");
  EXPECT_EQ(p->path, p->dir + "/v2-cbf29ce484222325.sock");
  if (old)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
