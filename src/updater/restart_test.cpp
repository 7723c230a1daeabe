// The whole installation as the program lives it: a program at 1.3.0 in a
// folder of its own finds 1.4.0, installs it, and at the end of its exit path
// becomes the new version.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testing/temp_dir.h"
#include "updater/https_fixture.h"
#include "updater/manifest.h"
#include "updater/test_archive.h"
#include "updater/test_signer.h"
#include "util/json_reader.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using testing_support::make_tar_gz;
using testing_support::TarEntry;
using testing_support::TestSigner;

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `argv` and answers its standard output.
std::string run(std::vector<std::string> args, int* exit_status) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe; it has no use for the read end,
  // which is closed next.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The first argument is used as the path as it stands, without a search through PATH.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return {};
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[4096];
  // This process has closed its own write end, so read reports the end once the child's side is
  // closed too. Reading comes before waitpid because a child that fills the pipe would block and
  // never exit.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, exit_status, 0);
  return text;
}

// Serves a signed archive, a manifest and a release list over HTTPS, starts the old program from a
// temporary folder, and judges the result by its output, its exit status and the files left on
// disk.
TEST(Restart, TheInstalledProgramRestartsAsTheNewVersion) {
  testing_support::HttpsFixture server;
  TestSigner signer;
  ::testing_support::TempDir tmp;
  const fs::path install = tmp.path() / "hourlark";
  fs::create_directory(install);
  fs::copy_file(HOURLARK_PROBE_OLD, install / "hourlark");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // program starts. Its content names the version, which shows later whether this second file was
  // replaced as well.
  std::ofstream(install / "kelo") << "kelo 1.3.0";

  const std::string archive = make_tar_gz(
      {{"hourlark", read_file(HOURLARK_PROBE_NEW), AE_IFREG, 0755}, {"kelo", "kelo 1.4.0", AE_IFREG, 0755}});
  server.put("hourlark.tar.gz", archive);
  // Signs the very bytes that the server hands out; the trusted comment names the same version as
  // the manifest below.
  const std::string sig = signer.sign(archive, {.trusted_comment = "timestamp:1700000000\tversion:1.4.0"});
  server.put(
      "latest.json",
      json::dump(json::Value{
          {"version", "1.4.0"},
          {"platforms",
           {{std::string(platform_key()), {{"url", server.url("/hourlark.tar.gz")}, {"signature", sig}}}}}}));
  // An empty list is still a readable one; it just holds no releases.
  server.put("releases", "[]");
  std::ofstream(tmp.path() / "key.pub") << signer.public_key_file();

  int status = -1;
  const std::string out = run({(install / "hourlark").string(), server.url("/latest.json"),
                               server.url("/releases"), server.ca_file(), (tmp.path() / "key.pub").string()},
                              &status);
  // Two "running" lines from a single launch show that the program ran first as the old version
  // and then as the new one.
  EXPECT_EQ(out, "running 1.3.0\nrunning 1.4.0\nup to date\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(install / "kelo"), "kelo 1.4.0");
  // Lists what lies next to the install folder: a staging file or folder left behind there would
  // appear as an extra name. The names are sorted because directory iteration has no fixed order.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(tmp.path())) beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"hourlark", "key.pub"}));
}

}  // namespace
}  // namespace updater
