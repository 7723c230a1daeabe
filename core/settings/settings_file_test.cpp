/*
 * Runs SettingsFile against real temporary directories and compares three things after each step:
 * the answer, the held settings, and the names or bytes on disk. Most tests start with a load; the
 * ones about failed saves construct the object directly on a path that cannot be written. The last
 * test leaves SettingsFile aside and checks how environment variables decide the config directory
 * and the storage paths.
 */
#include "settings/settings_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "settings/paths.h"
#include "testing/temp_dir.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, with no newline translation. A file that cannot be opened gives an empty
// string, not an error.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces any earlier content. The stream closes on return, so the text is complete on disk
// before the caller loads it. A failed open goes unreported, so the parent directory must exist
// already.
void write(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Directory order is unspecified, so the names are sorted to make them comparable. Dot files are
// listed too, which lets a leftover temporary file show up.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The parse result is dereferenced unchecked, so `text` must be valid JSON.
json::Value value(std::string_view text) { return *json::parse(text); }

TEST(SettingsFileLoad, AbsentFileGivesDefaultsAndWritesNothing) {
  testing_support::TempDir tmp;
  // Two missing levels, so load has to create the parent as well as the directory itself.
  fs::path dir = tmp.path() / "a" / "hourlark";
  testing::internal::CaptureStderr();
  auto file = SettingsFile::load(dir);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->path(), dir / "settings.json");
  EXPECT_EQ(file->current(), Settings{});
  EXPECT_TRUE(names_in(dir).empty());
}

TEST(SettingsFileLoad, ReadsAndSanitizesWithoutRewriting) {
  testing_support::TempDir tmp;
  // Both numbers fit their types but lie outside the allowed range: in memory 0 becomes 1 and 5000
  // becomes 3650, while the file keeps its bytes.
  const std::string text = R"({"theme":"light","weeklyTargetHours":0,"retentionDays":5000})";
  write(tmp.path() / "settings.json", text);
  auto file = SettingsFile::load(tmp.path());
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->current().theme, Theme::Light);
  EXPECT_EQ(file->current().weeklyTargetHours, 1);
  EXPECT_EQ(file->current().retentionDays, 3650u);
  EXPECT_EQ(read(tmp.path() / "settings.json"), text);
}

TEST(SettingsFileLoad, UnreadableFileIsMovedAsideAndDefaultsApply) {
  // All of these fail while being read, before any clamping: 300 does not fit the u8 of
  // autoAcceptPercent, so it is refused, not lowered. The empty text stands for a file that exists
  // but holds no JSON, unlike an absent one.
  const std::string cases[] = {
      "{\"theme\":\"light\"",                      // truncated
      "\xEF\xBB\xBF{\"theme\":\"light\"}",         // byte-order mark
      "{\"theme\":\"light\",\"theme\":\"dark\"}",  // duplicated member
      "{\"trackingHours\":{\"enabled\":true}}",    // required keys missing
      "{\"autoAcceptPercent\":300}",
      "{\"aiCustomPrompt\":\"\xC3\"}",  // invalid UTF-8
      "",
  };
  for (const auto& text : cases) {
    // A fresh directory per case, so that the single name expected below can only come from this
    // case.
    testing_support::TempDir tmp;
    write(tmp.path() / "settings.json", text);
    testing::internal::CaptureStderr();
    auto file = SettingsFile::load(tmp.path());
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->current(), Settings{}) << text;

    auto names = names_in(tmp.path());
    // One entry means the file was renamed, not copied, and that no new settings.json was written
    // for the defaults.
    ASSERT_EQ(names.size(), 1u) << text;
    EXPECT_THAT(names[0], testing::MatchesRegex("settings\\.corrupt-[0-9]+"));
    EXPECT_EQ(read(tmp.path() / names[0]), text);
    EXPECT_EQ(err, "settings.json was unreadable; moved to " + (tmp.path() / names[0]).string() + "\n");
  }
}

TEST(SettingsFileLoad, ConfigDirThatCannotBeCreated) {
  testing_support::TempDir tmp;
  // A plain file in the place of the parent directory makes the creation fail with ENOTDIR, which
  // is 20 on Linux.
  write(tmp.path() / "plain", "x");
  auto file = SettingsFile::load(tmp.path() / "plain" / "hourlark");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "could not create config dir: Not a directory (os error 20)");
}

TEST(SettingsFileSave, WritesThePrettyFileAtomicallyWithOwnerOnlyMode) {
  testing_support::TempDir tmp;
  auto file = SettingsFile::load(tmp.path());
  ASSERT_TRUE(file);
  Settings s;
  // Two things for save to correct: 10 is raised to 50, and the schedule added below comes back
  // with a 36-character id. The answer must therefore be compared with the held record, not with
  // `s`.
  s.autoAcceptPercent = 10;
  s.breaks.schedules.push_back(ScheduledBreak{});
  auto saved = file->save(s);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->autoAcceptPercent, 50);
  EXPECT_EQ(saved->breaks.schedules[0].id.size(), 36u);
  EXPECT_EQ(file->current(), *saved);

  fs::path path = tmp.path() / "settings.json";
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
  std::string text = read(path);
  EXPECT_EQ(text, saved->to_json());
  // The search starts at index 2, just past "{\n", so it finds the end of the second line and the
  // substring covers the first two lines.
  EXPECT_EQ(text.substr(0, text.find('\n', 2)), "{\n  \"theme\": \"dark\",");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // What was saved loads back unchanged.
  auto again = SettingsFile::load(tmp.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->current(), *saved);
}

TEST(SettingsFileSave, FailedSaveKeepsThePreviousSettings) {
  testing_support::TempDir tmp;
  write(tmp.path() / "plain", "x");
  Settings before;
  before.theme = Theme::Light;
  // Built directly because load would already fail to create a directory below "plain". The same
  // obstacle stops save before its rename, hence "write" and not "replace" in the message.
  SettingsFile file(tmp.path() / "plain" / "settings.json", before);
  Settings next;
  next.theme = Theme::System;
  auto saved = file.save(next);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "could not write settings: Not a directory (os error 20)");
  EXPECT_EQ(file.current(), before);

  // set_key finds and reads the new value without trouble, then fails in save, so it passes on
  // save's text unchanged.
  auto set = file.set_key("theme", json::Value("system"));
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), "could not write settings: Not a directory (os error 20)");
  EXPECT_EQ(file.current(), before);
}

TEST(SettingsFileSave, FailedRenameLeavesFileAndNoTemporary) {
  testing_support::TempDir tmp;
  // A directory where the file should be: the new file cannot be renamed over it.
  fs::create_directory(tmp.path() / "settings.json");
  // Here the new file can be written beside the directory and only the rename fails, with EISDIR,
  // 21 on Linux. The listing at the end shows that the temporary file was removed again.
  SettingsFile file(tmp.path() / "settings.json", Settings{});
  Settings next;
  next.theme = Theme::Light;
  auto saved = file.save(next);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "could not replace settings: Is a directory (os error 21)");
  EXPECT_EQ(file.current(), Settings{});
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
}

// `value` is JSON text, so a string carries its own quotes; `error` is the complete message,
// prefix included.
struct KeyCase {
  std::string key;
  std::string value;
  std::string error;
};

TEST(SettingsFileSetKey, RefusedKeysAndValues) {
  // The rows with an "invalid value" text name an existing key and fail when the record is read
  // back. The rest fail earlier, on the key alone: wrong case, a path through a string or an
  // array, an empty part, or an unknown name.
  const KeyCase cases[] = {
      {"autoAcceptPercent", "300",
       "invalid value for autoAcceptPercent: invalid value: integer `300`, expected u8"},
      {"autoAcceptPercent", "95.0",
       "invalid value for autoAcceptPercent: invalid type: floating point `95.0`, expected u8"},
      {"autoAcceptPercent", "\"95\"",
       "invalid value for autoAcceptPercent: invalid type: string \"95\", expected u8"},
      {"theme", "\"blue\"",
       "invalid value for theme: unknown variant `blue`, expected one of `system`, `light`, `dark`"},
      {"theme", "true", "invalid value for theme: invalid type: boolean `true`, expected string or map"},
      {"breaks.message", "123",
       "invalid value for breaks.message: invalid type: integer `123`, expected a string"},
      {"trayEnabled", "\"false\"",
       "invalid value for trayEnabled: invalid type: string \"false\", expected a boolean"},
      {"trackingHours", "{\"enabled\":true}", "invalid value for trackingHours: missing field `perDay`"},
      {"trackingHours.monday", "{\"enabled\":true}",
       "invalid value for trackingHours.monday: missing field `start`"},
      {"trackingHours.monday", "[true,\"07:00\"]",
       "invalid value for trackingHours.monday: invalid length 2, expected struct DaySchedule with 3 "
       "elements"},
      {"trackingHours.monday.start", "null",
       "invalid value for trackingHours.monday.start: invalid type: null, expected a string"},
      {"stopwatchReminder.afterMinutes", "-5",
       "invalid value for stopwatchReminder.afterMinutes: invalid value: integer `-5`, expected u32"},
      {"breaks.schedules", "{}",
       "invalid value for breaks.schedules: invalid type: map, expected a sequence"},
      {"", "1", "empty settings key"},
      {"Theme", "\"dark\"", "unknown setting Theme"},
      {"theme.x", "\"dark\"", "unknown setting theme.x"},
      {"breaks.schedules.0", "{}", "unknown setting breaks.schedules.0"},
      {"breaks..enabled", "true", "unknown setting breaks..enabled"},
      {".theme", "\"dark\"", "unknown setting .theme"},
      {"theme.", "\"dark\"", "unknown setting theme."},
      {"trackingHours.funday.start", "\"09:00\"", "unknown setting trackingHours.funday.start"},
  };
  testing_support::TempDir tmp;
  auto file = SettingsFile::load(tmp.path());
  ASSERT_TRUE(file);
  // Puts a file on disk first, since load writes none and the final comparison needs one.
  ASSERT_TRUE(file->save(Settings{}));
  const std::string on_disk = read(file->path());
  // One object serves all the rows, so a refusal that left a trace in memory or on disk would show
  // in the checks after the loop.
  for (const auto& c : cases) {
    auto r = file->set_key(c.key, value(c.value));
    ASSERT_FALSE(r) << c.key;
    EXPECT_EQ(r.error(), c.error) << c.key;
  }
  EXPECT_EQ(file->current(), Settings{});
  EXPECT_EQ(read(file->path()), on_disk);
}

// The steps share one file and build on each other: perDay has to be on before a single day is
// changed, and the 20 set for workMinutes is looked at again after the schedules are replaced.
// Reordering them changes the expected values.
TEST(SettingsFileSetKey, StoresTheSanitizedRecord) {
  testing_support::TempDir tmp;
  auto file = SettingsFile::load(tmp.path());
  ASSERT_TRUE(file);
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. A refused change is
  // reported and yields the defaults, so the test goes on.
  const auto set = [&](std::string_view key, std::string_view text) {
    auto r = file->set_key(key, value(text));
    EXPECT_TRUE(r) << key << ": " << (r ? "" : r.error());
    EXPECT_EQ(r ? *r : Settings{}, file->current());
    return r ? *r : Settings{};
  };

  EXPECT_EQ(set("autoAcceptPercent", "30").autoAcceptPercent, 50);
  EXPECT_EQ(set("weeklyTargetHours", "0").weeklyTargetHours, 1);
  EXPECT_EQ(set("notificationPlacement", "\"centerMiddle\"").notificationPlacement,
            NotificationPlacement::TopCenter);
  // A variant may also be written as an object with one key and a null value.
  EXPECT_EQ(set("theme", "{\"light\":null}").theme, Theme::Light);
  EXPECT_EQ(set("breaks.workMinutes", "20").breaks.workMinutes, 20);
  set("trackingHours.perDay", "true");
  // Works only because perDay was just switched on; without it sanitizing would overwrite Friday
  // with the common hours. The time is padded from "9:5" to "09:05".
  EXPECT_EQ(set("trackingHours.friday.start", "\"9:5\"").trackingHours.friday.start, "09:05");
  // The array form gives the fields in the order enabled, start, end.
  EXPECT_EQ(set("trackingHours.friday", "[false,\"1:00\",\"2:00\"]").trackingHours.friday,
            (DaySchedule{false, "01:00", "02:00"}));

  // A replaced object takes reading defaults for what it leaves out.
  set("stopwatchReminder.afterMinutes", "60");
  // The 60 set just before is not merged in: afterMinutes returns to 180, and the unknown "other"
  // is ignored.
  EXPECT_EQ(set("stopwatchReminder", "{\"enabled\":false,\"other\":1}").stopwatchReminder,
            (StopwatchReminder{false, 180}));
  Settings s = set("breaks.schedules", "[{\"at\":\"9:5\",\"label\":\" Tea \"}]");
  ASSERT_EQ(s.breaks.schedules.size(), 1u);
  EXPECT_EQ(s.breaks.schedules[0].id.size(), 36u);
  EXPECT_EQ(s.breaks.schedules[0].label, "Tea");
  EXPECT_EQ(s.breaks.schedules[0].at, "09:05");
  EXPECT_EQ(s.breaks.workMinutes, 20);
  // Replacing all of `breaks` drops the Tea schedule, as the new object does not mention it.
  EXPECT_TRUE(set("breaks", "{\"enabled\":false}").breaks.schedules.empty());

  // The file holds what is answered.
  EXPECT_EQ(read(file->path()), file->current().to_json());
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});

  // A value equal to the current one is still saved: the file is written again.
  fs::remove(file->path());
  // With the file gone, its return after the call proves that an unchanged record is written too.
  const Settings before = file->current();
  EXPECT_EQ(set("theme", "\"light\""), before);
  EXPECT_EQ(read(file->path()), before.to_json());
}

TEST(SettingsPaths, ConfigDirAndStoragePaths) {
  // A null pointer means the variable is unset, which differs from empty. An empty XDG_CONFIG_HOME
  // falls through to HOME, but an empty HOME is still used and gives a relative path; USERPROFILE
  // counts only when HOME is unset.
  struct Env {
    const char* xdg;
    const char* home;
    const char* profile;
    std::string expected;
  } cases[] = {
      {"/x/conf", "/home/u", nullptr, "/x/conf/hourlark"},
      {"", "/home/u", nullptr, "/home/u/.config/hourlark"},
      {nullptr, "", "/p", ".config/hourlark"},
      {nullptr, nullptr, "/p", "/p/hourlark"},
      {nullptr, nullptr, nullptr, "./hourlark"},
  };
  std::map<std::string, std::optional<std::string>> saved;
  // The values are copied into strings because later setenv calls may invalidate what getenv
  // returned.
  for (const char* name : {"XDG_CONFIG_HOME", "HOME", "USERPROFILE"})
    saved[name] = getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt;
  const auto put = [](const char* name, const char* v) {
    if (v)
      setenv(name, v, 1);
    else
      unsetenv(name);
  };
  for (const auto& c : cases) {
    put("XDG_CONFIG_HOME", c.xdg);
    put("HOME", c.home);
    put("USERPROFILE", c.profile);
    EXPECT_EQ(config_dir().string(), c.expected);
  }

  put("XDG_CONFIG_HOME", "/x/conf");
  put("HOME", "/home/u");
  // The byte FF cannot occur in UTF-8, so it becomes U+FFFD, the bytes EF BF BD, in both the
  // directory and the database path.
  StoragePaths paths = resolve_paths("/d\xFFir");
  EXPECT_EQ(paths, (StoragePaths{"/x/conf/hourlark/settings.json", "/d\xEF\xBF\xBDir",
                                 "/d\xEF\xBF\xBDir/activity.db"}));
  EXPECT_EQ(
      json::dump(paths.to_value()),
      R"({"configFile":"/x/conf/hourlark/settings.json","dataDir":"/d�ir","databaseFile":"/d�ir/activity.db"})");

  // Puts the environment back for later tests in the same process. The checks above are all
  // EXPECT, so a failed one does not skip this.
  for (const auto& [name, v] : saved) put(name.c_str(), v ? v->c_str() : nullptr);
}

}  // namespace
}  // namespace settings
