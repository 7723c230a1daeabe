/*
 * Checks entry export from stored rows to text and files. A fixture inserts reference rows and
 * pins the time zone, the tests add entries, and the result is compared with literal expectations.
 * Exported dates and times are local, so those strings hold only while the fixture's zone is in
 * force. The earlier tests look at CSV and JSON held in memory; the last two write files and check
 * names, modes, link handling and error texts.
 */
#include "activity/entries_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testing/entry_rows.h"
#include "testing/test_db.h"
#include "util/local_time.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using activity::ExportFormat;
using testing_support::add_entry;

constexpr std::int64_t kMin = 60'000;

// Local times in these tests are Berlin's.
class EntriesExport : public ::testing::Test {
 protected:
  // Besides switching the zone, this inserts client c1, its project p1 and category k1, the ids
  // that tests link entries to. A failed insert is fatal, so the test body does not run.
  void SetUp() override {
    const char* tz = getenv("TZ");
    // Copied before setenv runs, because the pointer from getenv may stop being valid once the
    // variable changes.
    if (tz) saved_tz_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    auto& c = db_.conn();
    ASSERT_TRUE(
        c.exec("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c1', 'Acme, Inc.', 1, 1);"
               "INSERT INTO projects (id, client_id, name, color, created_at, updated_at) VALUES "
               "('p1', 'c1', 'Site', '#000000', 1, 1);"
               "INSERT INTO categories (id, name, color, created_at, updated_at) VALUES ('k1', 'Dev', "
               "'#000000', 1, 1);"));
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a leftover Berlin zone would reach later
    // tests. A variable that was absent is removed, since an empty TZ is not the same as none.
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // Turns a wall time into epoch milliseconds, taking the earlier instant when the clock shows it
  // twice. The result is dereferenced unchecked, so the time must exist. For example 2024-03-05
  // 09:00 is 08:00 UTC.
  static std::int64_t at(int y, int mo, int d, int h, int mi) {
    return util::local_instant({y, mo, d}, h, mi)->earlier_ms;
  }

  // Runs from local midnight to local midnight instead of adding 24 hours, which keeps the range
  // right on days when the clock changes.
  activity::EntryFilter day(int y, int mo, int d) {
    return {.start_ms = static_cast<std::uint64_t>(at(y, mo, d, 0, 0)),
            .end_ms = static_cast<std::uint64_t>(at(y, mo, d + 1, 0, 0))};
  }

  // EXPECT is used because ASSERT needs a function returning void. A failed export is reported and
  // comes back as an empty string, so a missing result is not dereferenced.
  std::string text(const activity::EntryFilter& f, ExportFormat format) {
    auto r = activity::export_entries(db_.conn(), f, format);
    EXPECT_TRUE(r) << r.error();
    return r ? r->text : "";
  }

  testing_support::TestDb db_;
  std::optional<std::string> saved_tz_;
};

TEST_F(EntriesExport, CsvRowsAcrossMidnightAndRounding) {
  auto& c = db_.conn();
  // Added first but expected last, so the output does not follow insertion order. It ends on the
  // next day, yet its date is the starting one, and 75 minutes give 1.25 hours.
  add_entry(c, {.id = "night",
                .started_at = at(2024, 3, 5, 23, 30),
                .ended_at = at(2024, 3, 6, 0, 45),
                .description = "=SUM(A1)",
                .status = "approved",
                .category_id = "k1",
                .project_id = "p1",
                .billable = true});
  // Twenty minutes are 0.333 hours, written as 0.33. The processing status is expected as pending,
  // and the description needs an apostrophe for its minus and quotes for its comma.
  add_entry(c, {.id = "a",
                .started_at = at(2024, 3, 5, 9, 0),
                .ended_at = at(2024, 3, 5, 9, 20),
                .description = "-1, really",
                .status = "processing"});
  add_entry(c, {.id = "b",
                .started_at = at(2024, 3, 5, 10, 0),
                .ended_at = at(2024, 3, 5, 11, 30),
                .description = "say \"hi\" "});
  add_entry(c, {.id = "c", .started_at = at(2024, 3, 5, 12, 0), .ended_at = at(2024, 3, 5, 13, 0)});
  activity::EntryFilter f{.start_ms = static_cast<std::uint64_t>(at(2024, 3, 5, 0, 0)),
                          .end_ms = static_cast<std::uint64_t>(at(2024, 3, 7, 0, 0))};
  EXPECT_EQ(text(f, ExportFormat::Csv),
            "date,start,end,hours,description,category,project,client,status,billable\n"
            "2024-03-05,09:00,09:20,0.33,\"'-1, really\",,,,pending,false\n"
            "2024-03-05,10:00,11:30,1.50,\"say \"\"hi\"\" \",,,,pending,false\n"
            "2024-03-05,12:00,13:00,1.00,,,,,pending,false\n"
            "2024-03-05,23:30,00:45,1.25,'=SUM(A1),Dev,Site,\"Acme, Inc.\",approved,true\n");
}

// The names of a row's category, project and its client, as joined: a link
// to a missing row names nothing, a deleted row still names itself, and a
// name that cannot be read fails only the export that shows it.
TEST_F(EntriesExport, CsvNamesFollowTheLinks) {
  auto& c = db_.conn();
  // p2 is deleted and has no client, p3 belongs to c2, and the category bad has a name made of the
  // single byte 0xFF, which cannot occur in UTF-8.
  ASSERT_TRUE(
      c.exec("INSERT INTO projects (id, client_id, name, color, created_at, updated_at, deleted_at) VALUES "
             "('p2', NULL, 'Solo', '#000000', 1, 1, 5), ('p3', 'c2', 'Far', '#000000', 1, 1, NULL);"
             "INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c2', 'Beta', 1, 1);"
             "INSERT INTO categories (id, name, color, created_at, updated_at) VALUES "
             "('bad', CAST(x'ff' AS TEXT), '#000000', 1, 1);"));
  add_entry(c, {.id = "a",
                .started_at = at(2024, 3, 5, 9, 0),
                .ended_at = at(2024, 3, 5, 10, 0),
                .category_id = "k1",
                .project_id = "p2"});
  add_entry(c, {.id = "b",
                .started_at = at(2024, 3, 5, 10, 0),
                .ended_at = at(2024, 3, 5, 11, 0),
                .category_id = "gone",
                .project_id = "p3"});
  add_entry(c, {.id = "c",
                .started_at = at(2024, 3, 5, 11, 0),
                .ended_at = at(2024, 3, 5, 12, 0),
                .project_id = "gone"});
  add_entry(c, {.id = "d",
                .started_at = at(2024, 3, 5, 12, 0),
                .ended_at = at(2024, 3, 5, 13, 0),
                .project_id = "p1"});
  const std::string header = "date,start,end,hours,description,category,project,client,status,billable\n";
  EXPECT_EQ(text(day(2024, 3, 5), ExportFormat::Csv),
            header +
                "2024-03-05,09:00,10:00,1.00,,Dev,Solo,,pending,false\n"
                "2024-03-05,10:00,11:00,1.00,,,Far,Beta,pending,false\n"
                "2024-03-05,11:00,12:00,1.00,,,,,pending,false\n"
                "2024-03-05,12:00,13:00,1.00,,,Site,\"Acme, Inc.\",pending,false\n");
  // The entries are given no client of their own: the filter has to reach c2 through project p3,
  // which leaves entry b alone.
  auto by_client = day(2024, 3, 5);
  by_client.client_id = "c2";
  EXPECT_EQ(text(by_client, ExportFormat::Csv),
            header + "2024-03-05,10:00,11:00,1.00,,,Far,Beta,pending,false\n");

  // Placed on the next day to stay out of the exports above. Those succeed although the bad
  // category is already stored, because none of their rows links to it.
  add_entry(c, {.id = "e",
                .started_at = at(2024, 3, 6, 9, 0),
                .ended_at = at(2024, 3, 6, 10, 0),
                .category_id = "bad"});
  for (auto format : {ExportFormat::Csv, ExportFormat::Json}) {
    auto r = activity::export_entries(c, day(2024, 3, 6), format);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Invalid UTF-8 text at index: 3, name: name");
  }
}

TEST_F(EntriesExport, CsvCells) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The guard comes first and quoting second, so the apostrophe ends up inside the quotes: -2,3
  // becomes '-2,3 and then "'-2,3". A leading tab gets the guard without quotes, while outer
  // spaces are quoted and not guarded.
  const Case cases[] = {
      {"plain", "plain"},
      {"=1+2", "'=1+2"},
      {"+1", "'+1"},
      {"@cmd", "'@cmd"},
      {"\tx", "'\tx"},
      {"a,b", "\"a,b\""},
      {"a\"b", "\"a\"\"b\""},
      {"-2,3", "\"'-2,3\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"trailing ", "\"trailing \""},
      {" lead", "\" lead\""},
      {"", ""},
      {"x\u00a0", "\"x\u00a0\""},  // Unicode white space counts too
      {"\rx", "\"'\rx\""},         // guarded, then quoted for the carriage return
  };
  for (const auto& c : cases) EXPECT_EQ(activity::csv_cell(c.in), c.out) << c.in;
  // Only the six formula starters are guarded; a leading NUL byte is not one.
  EXPECT_EQ(activity::csv_cell(std::string_view("\0x", 2)), std::string("\0x", 2));
}

TEST_F(EntriesExport, JsonForm) {
  auto& c = db_.conn();
  EXPECT_EQ(text(day(2024, 3, 5), ExportFormat::Json), "[]");
  EXPECT_EQ(text(day(2024, 3, 5), ExportFormat::Csv),
            "date,start,end,hours,description,category,project,client,status,billable\n");
  add_entry(c, {.id = "a",
                .started_at = at(2024, 3, 5, 9, 0),
                .ended_at = at(2024, 3, 5, 10, 30),
                .description = "tab\there",
                .category_id = "k1"});
  add_entry(c, {.id = "b",
                .started_at = at(2024, 3, 5, 11, 0),
                .ended_at = at(2024, 3, 5, 12, 0),
                .status = "approved"});
  add_entry(c, {.id = "c", .started_at = at(2024, 3, 5, 13, 0), .ended_at = at(2024, 3, 5, 13, 20)});
  const std::string json = text(day(2024, 3, 5), ExportFormat::Json);
  // Pins key order, indentation and the escaped tab. It runs on into the second object's opening
  // brace, so the separator is checked too.
  const std::string first_object =
      "[\n  {\n    \"date\": \"2024-03-05\",\n    \"start\": \"09:00\",\n    \"end\": \"10:30\",\n"
      "    \"hours\": 1.5,\n    \"description\": \"tab\\there\",\n    \"category\": \"Dev\",\n"
      "    \"project\": \"\",\n    \"client\": \"\",\n    \"status\": \"pending\",\n    \"billable\": false\n"
      "  },\n  {\n";
  EXPECT_EQ(json.substr(0, first_object.size()), first_object);
  // Entry b lasts exactly one hour and must keep its decimal. The comma in these patterns marks
  // the end of the number, so an unrounded 0.3333 would not match.
  EXPECT_NE(json.find("\"hours\": 1.0,"), std::string::npos);
  EXPECT_NE(json.find("\"hours\": 0.33,"), std::string::npos);
  EXPECT_NE(json.find("\"status\": \"approved\""), std::string::npos);
  EXPECT_EQ(json.back(), ']');
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(EntriesExport, FilesGetFreshNamesAndPrivateModes) {
  auto& c = db_.conn();
  add_entry(c, {.id = "a", .started_at = at(2024, 3, 5, 9, 0), .ended_at = at(2024, 3, 5, 10, 0)});
  testing_support::TempDir tmp;
  const auto dir = tmp.path() / "exports" / "nested";

  auto first = activity::export_entries_to_file(c, day(2024, 3, 5), ExportFormat::Csv, dir);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->path, (dir / "hourlark-entries-2024-03-05.csv").string());
  EXPECT_EQ(first->count, 1u);
  struct stat st {};
  ASSERT_EQ(::stat(first->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto second = activity::export_entries_to_file(c, day(2024, 3, 5), ExportFormat::Csv, dir);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->path, (dir / "hourlark-entries-2024-03-05 (2).csv").string());
  EXPECT_EQ(slurp(second->path), slurp(first->path));

  // A link planted under the next name is skipped, its target left untouched.
  const auto target = tmp.path() / "target";
  // The link's target does not exist, so an existence check that follows links would call this
  // name free, and opening it for writing would create the target. Landing on (4) shows that the
  // link itself counts as taken.
  ASSERT_EQ(::symlink(target.c_str(), (dir / "hourlark-entries-2024-03-05 (3).csv").c_str()), 0);
  auto third = activity::export_entries_to_file(c, day(2024, 3, 5), ExportFormat::Csv, dir);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->path, (dir / "hourlark-entries-2024-03-05 (4).csv").string());
  EXPECT_FALSE(std::filesystem::exists(target));

  // Ending at noon on the 6th puts that day in the range, so the name carries both dates; day()
  // ends at midnight, and its name carries the first date alone.
  activity::EntryFilter two_days{.start_ms = static_cast<std::uint64_t>(at(2024, 3, 5, 0, 0)),
                                 .end_ms = static_cast<std::uint64_t>(at(2024, 3, 6, 12, 0))};
  auto range = activity::export_entries_to_file(c, two_days, ExportFormat::Json, dir);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->path, (dir / "hourlark-entries-2024-03-05-to-2024-03-06.json").string());
  EXPECT_EQ(slurp(range->path).substr(0, 1), "[");

  // Empty exports are written too.
  auto empty = activity::export_entries_to_file(c, day(2024, 4, 1), ExportFormat::Csv, dir);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->count, 0u);
}

TEST_F(EntriesExport, FileErrors) {
  testing_support::TempDir tmp;
  const auto blocker = tmp.path() / "file";
  std::ofstream(blocker) << "x";
  auto r = activity::export_entries_to_file(db_.conn(), day(2024, 3, 5), ExportFormat::Csv, blocker / "sub");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "could not create " + (blocker / "sub").string() + ": Not a directory");

  auto bad = activity::export_entries_to_file(db_.conn(), {.start_ms = 5}, ExportFormat::Csv, tmp.path());
  EXPECT_EQ(bad.error(), "the range must end after it starts");

  // Root is not held back by permission bits, so the write would succeed there.
  if (geteuid() != 0) {
    const auto locked = tmp.path() / "locked";
    std::filesystem::create_directory(locked);
    // Without the write bit the directory can be entered but takes no new file. It already exists,
    // so the failure comes from the write step, with a different message.
    std::filesystem::permissions(locked,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto denied = activity::export_entries_to_file(db_.conn(), day(2024, 3, 5), ExportFormat::Csv, locked);
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error(), "could not write the export: Permission denied");
  }
}

}  // namespace
