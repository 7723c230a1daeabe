/*
 * Checks the release list from JSON text to finished notes, and the JSON form of UpdateStatus. The
 * list tests feed literal JSON through filter, which parses it and applies the version range, so
 * they cover decoding and selection together. The error and JSON tests compare exact text, so a
 * reworded message or a reordered key fails them.
 */
#include "updater/release_notes.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

// Reduces the notes to their version strings, so that one comparison checks both which releases
// were kept and their order.
std::vector<std::string> versions(const std::vector<ReleaseNote>& notes) {
  std::vector<std::string> out;
  for (const auto& n : notes) out.push_back(n.version);
  return out;
}

// Both version strings are dereferenced unchecked, so a test must pass valid ones. An unreadable
// list is recorded as a failure and gives no notes.
std::vector<ReleaseNote> filter(std::string_view list, const char* running, const char* offered) {
  auto releases = parse_release_list(list);
  EXPECT_TRUE(releases) << releases.error();
  if (!releases) return {};
  return notes_in_range(*releases, *Version::parse(running), *Version::parse(offered));
}

// Of the five releases, 1.5.0 lies above the offer, 1.3.0 equals the running version and 1.3.5 is
// a draft, which leaves 1.4.0 and 1.3.1. The extra keys "assets" and "id" must not disturb the
// decoding.
TEST(ReleaseNotes, KeepsPublishedReleasesAboveTheRunningVersionUpToTheOffer) {
  auto notes = filter(R"([
    {"tag_name": "1.5.0", "body": "later", "draft": false, "prerelease": false, "published_at": "2026-06-01T00:00:00Z"},
    {"tag_name": "v1.4.0", "body": "  Faster sync\n\n", "draft": false, "prerelease": false,
     "published_at": "2026-05-01T10:00:00Z", "assets": [], "id": 7},
    {"tag_name": "1.3.1", "body": null, "draft": false, "prerelease": false, "published_at": null},
    {"tag_name": "1.3.0", "body": "current", "draft": false, "prerelease": false},
    {"tag_name": "1.3.5", "body": "unfinished", "draft": true, "prerelease": false}
  ])",
                      "1.3.0", "1.4.0");
  // An assertion, not an expectation: the lines below index the first two notes.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], (ReleaseNote{"1.4.0", "2026-05-01T10:00:00Z", "Faster sync"}));
  // A null body becomes an empty string, while a null date stays an empty optional.
  EXPECT_EQ(notes[1], (ReleaseNote{"1.3.1", std::nullopt, ""}));
}

TEST(ReleaseNotes, SkipsPrereleasesAndTagsThatAreNotVersions) {
  auto notes = filter(R"([
    {"tag_name": "1.3.2", "draft": false, "prerelease": true},
    {"tag_name": "release-1.4", "draft": false, "prerelease": false},
    {"tag_name": "V1.4.0", "draft": false, "prerelease": false},
    {"tag_name": "vv1.3.3", "body": " \u2003 ", "draft": false, "prerelease": false},
    {"tag_name": "1.4.0-rc.1", "draft": false, "prerelease": false}
  ])",
                      "1.3.0", "1.4.0");
  // The "prerelease" flag decides, not the tag: 1.4.0-rc.1 is flagged false and sorts below 1.4.0,
  // so it is in range. "vv1.3.3" loses both leading letters before it is parsed.
  EXPECT_EQ(versions(notes), (std::vector<std::string>{"1.4.0-rc.1", "1.3.3"}));
  EXPECT_EQ(notes[1].notes, "");  // only white space
}

TEST(ReleaseNotes, SortsHighestFirstAndKeepsListOrderForEqualVersions) {
  auto notes = filter(R"([
    {"tag_name": "1.3.1", "body": "a", "draft": false, "prerelease": false},
    {"tag_name": "1.3.3", "body": "b", "draft": false, "prerelease": false},
    {"tag_name": "v1.3.1", "body": "c", "draft": false, "prerelease": false},
    {"tag_name": "1.3.2", "body": "d", "draft": false, "prerelease": false}
  ])",
                      "1.3.0", "1.4.0");
  std::vector<std::string> bodies;
  for (const auto& n : notes) bodies.push_back(n.notes);
  // "a" and "c" both belong to 1.3.1 once the "v" is gone, so they keep the order they had in the
  // list.
  EXPECT_EQ(bodies, (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST(ReleaseNotes, RefusesTheWholeListForOneBadElement) {
  struct Case {
    const char* list;
    const char* error;
  };
  // In turn: a missing key, a number for a string, a string for a boolean, an object where the
  // array belongs, and a repeated key, which is refused even though both values agree.
  const Case cases[] = {
      {R"([{"tag_name": "1.4.0", "prerelease": false}])", "missing field `draft`"},
      {R"([{"tag_name": 140, "draft": false, "prerelease": false}])",
       "invalid type: integer `140`, expected a string"},
      {R"([{"tag_name": "1.4.0", "draft": "no", "prerelease": false}])",
       "invalid type: string \"no\", expected a boolean"},
      {R"({"message": "API rate limit exceeded"})", "invalid type: map, expected a sequence"},
      {R"([{"tag_name": "1.4.0", "draft": false, "draft": false, "prerelease": false}])",
       "duplicate field `draft`"},
  };
  for (const auto& c : cases) {
    auto r = parse_release_list(c.list);
    // Must stop the test here, because error() may be read only when the result holds no value.
    ASSERT_FALSE(r) << c.list;
    EXPECT_EQ(r.error(), c.error) << c.list;
  }
}

TEST(ReleaseNotes, FallbackIsTheOfferWithTheManifestNotesUntrimmed) {
  // The spaces and the line break around "New" must survive, unlike in notes taken from a release
  // body, which are trimmed.
  EXPECT_EQ(fallback_notes("1.4.0", std::string(" New \n")),
            (std::vector<ReleaseNote>{{"1.4.0", std::nullopt, " New \n"}}));
  EXPECT_EQ(fallback_notes("1.4.0", std::nullopt), (std::vector<ReleaseNote>{{"1.4.0", std::nullopt, ""}}));
}

TEST(UpdateStatusJson, WritesEachPhaseAndTheAvailableUpdateInOrder) {
  UpdateStatus s;
  s.current_version = "1.3.0";
  // A status with only the version set: absent values are written as null, not left out.
  EXPECT_EQ(
      json::dump(s.to_json()),
      R"({"currentVersion":"1.3.0","phase":{"kind":"idle"},"available":null,"error":null,"setUp":true})");

  s.set_up = false;
  s.phase = UpdatePhase::downloading(1048576, 3145728);
  // The empty braces of the second note are its missing date, which comes out as null.
  s.available = AvailableUpdate{"1.4.0", {{"1.4.0", "2026-05-01T10:00:00Z", "Faster"}, {"1.3.1", {}, ""}}};
  s.error = "Couldn't check for updates: offline";
  EXPECT_EQ(
      json::dump(s.to_json()),
      R"({"currentVersion":"1.3.0","phase":{"kind":"downloading","downloaded":1048576,"total":3145728},)"
      R"("available":{"version":"1.4.0","releases":[{"version":"1.4.0","publishedAt":"2026-05-01T10:00:00Z",)"
      R"("notes":"Faster"},{"version":"1.3.1","publishedAt":null,"notes":""}]},)"
      R"("error":"Couldn't check for updates: offline","setUp":false})");

  // Without an announced length the "total" key stays and holds null; the checking and installing
  // phases below write neither count.
  s.phase = UpdatePhase::downloading(10, std::nullopt);
  EXPECT_EQ(json::dump(s.to_json()["phase"]), R"({"kind":"downloading","downloaded":10,"total":null})");
  s.phase = UpdatePhase::checking();
  EXPECT_EQ(json::dump(s.to_json()["phase"]), R"({"kind":"checking"})");
  s.phase = UpdatePhase::installing();
  EXPECT_EQ(json::dump(s.to_json()["phase"]), R"({"kind":"installing"})");
}

}  // namespace
}  // namespace updater
