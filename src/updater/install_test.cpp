/*
 * Exercises unpacking, swapping and the check of the install folder against real folders in
 * temporary directories. Archives are built in memory with make_tar_gz, and results are compared
 * through read_tree, which maps each relative path to its mode and contents, so one comparison
 * covers names, permissions and bytes. The unpacking tests come first, then the swap with its
 * failures, then the folder check. That last check runs once against the real system and once
 * against a small system built under a temporary root.
 */
#include "updater/install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"
#include "updater/test_archive.h"
#include "updater/test_tree.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using testing_support::make_tar_gz;
using testing_support::read_tree;
using testing_support::TarEntry;

// The stream is a temporary, so the file is written and closed before the next statement sets its
// mode. Setting the mode explicitly keeps the process's umask out of the result.
void write_file(const fs::path& p, const std::string& text, fs::perms perms = fs::perms(0644)) {
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, perms);
}

TEST(UnpackArchive, UnpacksFilesFoldersAndLinksThatStayInside) {
  ::testing_support::TempDir tmp;
  // Entries cover what an archive may hold, in an order that matters: "lib/" precedes its
  // contents, while "share/doc/README" has no folder entries before it, so its parents must be
  // created by the unpacker.
  const std::string archive = make_tar_gz({
      {"./", "", AE_IFDIR, 0755},
      {"hourlark", "#!/bin/sh\n", AE_IFREG, 04755},  // set-user-id is dropped
      {"lib/", "", AE_IFDIR, 0755},
      {"lib/data.bin", std::string(100000, 'x'), AE_IFREG, 0600},
      {"lib/current", "", AE_IFLNK, 0777, "data.bin"},
      {"share/doc/README", "hello", AE_IFREG, 0644},  // folders made on the way
  });
  // Empty braces take the defaults of UnpackLimits, 1 GiB and 20,000 entries, which this archive
  // stays far below.
  auto r = unpack_archive(archive, tmp.path(), {});
  ASSERT_TRUE(r) << r.error();
  // The entry asks for 04755. Comparing the whole permission set, not just the execute bits, is
  // what shows that the set-user-id bit is gone.
  EXPECT_EQ(fs::status(tmp.path() / "hourlark").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::file_size(tmp.path() / "lib/data.bin"), 100000u);
  EXPECT_EQ(fs::status(tmp.path() / "lib/data.bin").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::read_symlink(tmp.path() / "lib/current"), "data.bin");
  // read_tree writes the mode as a decimal number before the colon: S_IFREG | 0644 is 33188, so
  // the expected value is "33188:hello".
  EXPECT_EQ(read_tree(tmp.path())["share/doc/README"], std::to_string(S_IFREG | 0644) + ":hello");
}

// Each case breaks one rule and pins the message it must give. For the limits, two files of 5000
// bytes sum to 10000 against a maximum of 9000, so neither is too big alone, and three entries
// meet a maximum of two. "file through a link" makes "l" point at ".", a target that stays inside,
// so the refusal must come from opening "l" as a folder without following it.
TEST(UnpackArchive, RefusesEntriesThatLeaveTheFolderOrBreakTheLimits) {
  struct Case {
    const char* name;
    std::string archive;
    UnpackLimits limits;
    std::string error;
  };
  const std::string big(5000, 'b');
  // Half of this archive's bytes serve as the "cut short" case, so the input begins as real gzip
  // data and fails later than the plain text does.
  const std::string valid = make_tar_gz({{"hourlark", "x"}});
  const Case cases[] = {
      {"absolute name",
       make_tar_gz({{"/tmp/evil", "x"}}),
       {},
       "the update archive holds an absolute or empty name \"/tmp/evil\""},
      {"dot-dot",
       make_tar_gz({{"a/../../evil", "x"}}),
       {},
       "the update archive holds a name with \"..\": \"a/../../evil\""},
      {"absolute link",
       make_tar_gz({{"l", "", AE_IFLNK, 0777, "/etc/passwd"}}),
       {},
       "the update archive holds a link that leaves its folder: \"l\""},
      {"link upwards",
       make_tar_gz({{"l", "", AE_IFLNK, 0777, "sub/../../x"}}),
       {},
       "the update archive holds a link that leaves its folder: \"l\""},
      {"file through a link",
       make_tar_gz({{"l", "", AE_IFLNK, 0777, "."}, {"l/evil", "x"}}),
       {},
       "could not open the folder for l/evil: Not a directory (os error 20)"},
      {"hard link",
       make_tar_gz({{"a", "x"}, {"b", "", AE_IFREG, 0644, "a", true}}),
       {},
       "the update archive holds a hard link: \"b\""},
      {"fifo",
       make_tar_gz({{"p", "", AE_IFIFO, 0644}}),
       {},
       "the update archive holds a special file: \"p\""},
      {"same name twice",
       make_tar_gz({{"a", "x"}, {"a", "y"}}),
       {},
       "could not create a: File exists (os error 17)"},
      {"too large",
       make_tar_gz({{"a", big}, {"b", big}}),
       {.max_bytes = 9000},
       "the update archive unpacks to more than the size limit"},
      {"too many files",
       make_tar_gz({{"a", "x"}, {"b", "y"}, {"c", "z"}}),
       {.max_entries = 2},
       "the update archive holds too many files"},
      {"not an archive", "plain text, not gzip", {}, ""},
      {"cut short", valid.substr(0, valid.size() / 2), {}, ""},
      {"empty", make_tar_gz({}), {}, "the update archive is empty"},
  };
  // A new folder per case is needed because unpack_archive expects an empty one: a leftover "a"
  // from one case would turn the next case's result into "File exists".
  for (const auto& c : cases) {
    ::testing_support::TempDir tmp;
    auto r = unpack_archive(c.archive, tmp.path(), c.limits);
    ASSERT_FALSE(r) << c.name;
    // Cases without an exact text check only the fixed prefix, leaving the detail after it open.
    if (c.error.empty())
      EXPECT_TRUE(r.error().starts_with("the update archive is damaged: ")) << c.name << ": " << r.error();
    else
      EXPECT_EQ(r.error(), c.error) << c.name;
    // "a/../../evil" climbs out of "a" and then out of the folder, so a mishandled name would put
    // "evil" in the parent directory, which is where this looks.
    EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "evil")) << c.name;
  }
}

// An install folder beside other files of the user, which must survive.
struct InstallPlace {
  ::testing_support::TempDir tmp;
  // Initialised from tmp, so tmp must stay declared above it: members are initialised in the order
  // of their declaration.
  fs::path dir = tmp.path() / "hourlark";
  InstallPlace() {
    fs::create_directory(dir);
    write_file(dir / "hourlark", "old program", fs::perms(0755));
    write_file(dir / "kelo", "old kelo", fs::perms(0755));
    // Lies beside the install folder, in the directory where the swap takes place, so damage done
    // there shows up in read_tree.
    write_file(tmp.path() / "neighbour.txt", "keep me");
  }
  InstallTarget target() const { return {dir, "hourlark"}; }
};

// The new release adds a third program that the old folder lacks, which is allowed; only losing a
// present file is refused.
TEST(InstallArchive, SwapsTheNewFolderIntoPlaceAndLeavesNothingBeside) {
  InstallPlace place;
  const auto archive = make_tar_gz({{"hourlark", "new program", AE_IFREG, 0755},
                                    {"kelo", "new kelo", AE_IFREG, 0755},
                                    {"hourlark-ml", "new sidecar", AE_IFREG, 0755}});
  auto r = install_archive(archive, place.target(), {});
  ASSERT_TRUE(r) << r.error();
  auto tree = read_tree(place.tmp.path());
  EXPECT_EQ(tree["hourlark/hourlark"], std::to_string(S_IFREG | 0755) + ":new program");
  EXPECT_EQ(tree["hourlark/hourlark-ml"], std::to_string(S_IFREG | 0755) + ":new sidecar");
  // Counting matters because a leftover unpacking folder or a kept copy of the old one would add
  // entries that the lookups by name above would not notice.
  EXPECT_EQ(tree.size(), 5u) << "only the folder, its three files and the neighbour";
  EXPECT_TRUE(tree.contains("neighbour.txt"));
}

// The archives fail at different stages: "hostile" while unpacking, the others when the unpacked
// result is compared with the target. The non-executable case includes "kelo", so the mode of
// "hourlark" is its only defect.
TEST(InstallArchive, RefusesAResultThatWouldLoseTheProgramOrOtherFiles) {
  struct Case {
    const char* name;
    std::string archive;
    std::string error;
  };
  InstallPlace place;
  const Case cases[] = {
      {"no program", make_tar_gz({{"kelo", "k", AE_IFREG, 0755}}),
       "the update archive has no program \"hourlark\""},
      {"program not executable", make_tar_gz({{"hourlark", "p", AE_IFREG, 0644}, {"kelo", "k"}}),
       "the update archive has no program \"hourlark\""},
      {"drops a file", make_tar_gz({{"hourlark", "p", AE_IFREG, 0755}}),
       "the install folder " + place.dir.string() +
           " holds \"kelo\", which the update doesn't have; move Hourlark into a folder of its own"},
      {"hostile", make_tar_gz({{"hourlark", "p", AE_IFREG, 0755}, {"../x", "x"}}),
       "the update archive holds a name with \"..\": \"../x\""},
  };
  // Taken once, before the loop. The cases share one place, so each must leave the tree exactly
  // like this, modes included, or the next would start from a changed folder.
  const auto before = read_tree(place.tmp.path());
  for (const auto& c : cases) {
    auto r = install_archive(c.archive, place.target(), {});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    EXPECT_EQ(read_tree(place.tmp.path()), before) << c.name;
  }
}

TEST(InstallArchive, RefusesAFolderThisUserCannotReplace) {
  InstallPlace place;
  fs::path dir = place.dir;
  // Root can write anywhere, so under root the refusal has to come from ownership, and the folder
  // is given to another user id. Other users can't chown, so they are pointed at a system folder
  // instead.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  } else {
    dir = "/usr/bin";
  }
  auto r = check_install_dir({dir, "hourlark"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Hourlark is installed in " + dir.string() +
                           ", which this user can't change; update it through your package manager");
  EXPECT_FALSE(check_install_dir({"/", "hourlark"}));
  // Uses a second InstallPlace because the first may now belong to someone else. The temporary
  // lives until the full expression ends, so its folder still exists during the check.
  EXPECT_TRUE(check_install_dir(InstallPlace().target()));
}

// A system of its own under a temporary root: system folders, a dpkg list, and
// folders with and without other files. As root too, only a folder of
// Hourlark's own outside the system's folders may be replaced.
TEST(InstallArchive, RefusesWhatThePackageManagerOrOthersOwnWhoeverRunsIt) {
  ::testing_support::TempDir tmp;
  const fs::path root = tmp.path();
  // Creates the folder with its files and returns its full path. It runs inside the initialiser of
  // the cases, so every folder exists before the first check.
  auto install = [&](const std::string& folder, std::initializer_list<const char*> names) {
    fs::create_directories(root / folder);
    for (const char* name : names) write_file(root / folder / name, "x", fs::perms(0755));
    return root / folder;
  };
  fs::create_directories(root / "var/lib/dpkg/info");
  // The lists name paths as seen from "/", while the folders lie under the temporary root. Only
  // the second list names a program being checked; the first is there as a list that must not
  // match.
  write_file(root / "var/lib/dpkg/info/coreutils.list", "/.\n/bin\n/bin/ls\n");
  write_file(root / "var/lib/dpkg/info/hourlark.list", "/.\n/opt/vendor\n/opt/vendor/hourlark\n");
  struct Case {
    const char* name;
    fs::path dir;
    bool allowed;
  };
  // Refused folders are chosen to separate the reasons: "opt/vendor" lies outside the system
  // prefixes and holds only release files, so only the dpkg list can refuse it, whereas
  // "usr/local/bin" has an allowed prefix and fails because of "git".
  const Case cases[] = {
      {"a folder of our own", install("home/u/apps/hourlark", {"hourlark", "kelo", "hourlark-ml"}), true},
      {"our own under /usr/local", install("usr/local/lib/hourlark", {"hourlark", "kelo"}), true},
      {"/usr/bin", install("usr/bin", {"hourlark"}), false},
      {"a folder of /usr", install("usr/lib/hourlark", {"hourlark", "kelo"}), false},
      {"/bin", install("bin", {"hourlark"}), false},
      {"listed by dpkg", install("opt/vendor", {"hourlark", "kelo"}), false},
      {"beside other programs", install("usr/local/bin", {"hourlark", "kelo", "git"}), false},
      {"beside a user's file", install("home/u/apps/mixed", {"hourlark", "notes.txt"}), false},
  };
  for (const auto& c : cases) {
    auto r = check_install_dir({c.dir, "hourlark"}, root);
    EXPECT_EQ(r.has_value(), c.allowed) << c.name;
    // The reasons for a refusal share one message, so the case's name is what tells them apart
    // when a check fails.
    if (!r) {
      EXPECT_EQ(r.error(), "Hourlark is installed in " + c.dir.string() +
                               ", which this user can't change; update it through your package manager")
          << c.name;
    }
  }
  // The real system's folders, read only: root can write to them, and they
  // are still refused.
  for (const char* dir : {"/usr/bin", "/usr/lib", "/bin"})
    EXPECT_FALSE(check_install_dir({dir, "hourlark"})) << dir;
}

}  // namespace
}  // namespace updater
