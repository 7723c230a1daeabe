// The release notes shown with an offered update: the code host's release list
// read strictly, filtered to the versions above the running one up to the
// offered one, newest first, and the single note from the manifest that stands
// in when the list gives nothing. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/semver.h"
#include "updater/status.h"
#include "util/json_decode.h"

namespace updater {

// One element of the release list. A missing required key or a value of the
// wrong type makes the whole list unreadable; other keys are ignored.
struct GithubRelease {
  std::string tag_name;
  std::optional<std::string> body;
  bool draft = false;
  bool prerelease = false;
  std::optional<std::string> published_at;

  static json::Result<GithubRelease> from_value(const json::Value& v);
};

// The list as the code host sends it: a JSON array of releases.
json::Result<std::vector<GithubRelease>> parse_release_list(std::string_view body);

// The published, non-draft releases whose tag (after its leading lower-case
// "v"s) is a version in (running, offered], highest first; equal versions keep
// their list order. Notes are the body trimmed of white space.
std::vector<ReleaseNote> notes_in_range(const std::vector<GithubRelease>& releases, const Version& running,
                                        const Version& offered);

// The one note that stands in for the list: the offered version with the
// manifest's notes as given.
std::vector<ReleaseNote> fallback_notes(const std::string& offered_version,
                                        const std::optional<std::string>& manifest_notes);

}  // namespace updater
