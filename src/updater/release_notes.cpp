/*
 * Turns the JSON text of a release list into the notes shown with an update. The text is decoded
 * one element at a time through from_value, and notes_in_range then filters, sorts and reduces the
 * decoded releases to ReleaseNote values. fallback_notes uses neither step and builds its single
 * note from the caller's strings.
 */
#include "updater/release_notes.h"

#include <algorithm>

#include "util/try.h"
#include "util/unicode.h"

namespace updater {

json::Result<GithubRelease> GithubRelease::from_value(const json::Value& v) {
  GithubRelease r;
  TRY(json::Record("struct GithubRelease")
          .objects_only()
          .required("tag_name", r.tag_name)
          .defaulted("body", r.body)
          .required("draft", r.draft)
          .required("prerelease", r.prerelease)
          .defaulted("published_at", r.published_at)
          .read(v));
  return r;
}

json::Result<std::vector<GithubRelease>> parse_release_list(std::string_view body) {
  return json::from_text<std::vector<GithubRelease>>(body);
}

std::vector<ReleaseNote> notes_in_range(const std::vector<GithubRelease>& releases, const Version& running,
                                        const Version& offered) {
  struct Kept {
    Version version;
    ReleaseNote note;
  };
  std::vector<Kept> kept;
  for (const auto& r : releases) {
    if (r.draft || r.prerelease) continue;
    // For a tag made only of "v"s the search gives npos; std::min caps that at the tag's size, so
    // the view ends up empty instead of being cut past its end.
    std::string_view tag = r.tag_name;
    // Only lower-case "v"s: a tag behind "V" does not parse and is skipped.
    tag.remove_prefix(std::min(tag.find_first_not_of('v'), tag.size()));
    auto version = Version::parse(tag);
    // With 1.3.0 running and 1.4.0 offered, 1.3.0 fails the second test and 1.5.0 the third, while
    // 1.4.0 itself stays.
    if (!version || !(running < *version) || offered < *version) continue;
    kept.push_back({*version, ReleaseNote{version->to_string(), r.published_at,
                                          r.body ? std::string(util::trim(*r.body)) : std::string()}});
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Kept& a, const Kept& b) { return b.version < a.version; });
  std::vector<ReleaseNote> out;
  out.reserve(kept.size());
  for (auto& k : kept) out.push_back(std::move(k.note));
  return out;
}

std::vector<ReleaseNote> fallback_notes(const std::string& offered_version,
                                        const std::optional<std::string>& manifest_notes) {
  return {ReleaseNote{offered_version, std::nullopt, manifest_notes.value_or("")}};
}

}  // namespace updater
