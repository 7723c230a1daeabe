// The update manifest: the newest version, its notes and date, and per platform
// the archive's address and its minisign signature; and the decision whether
// it offers this build an update. Pure; any thread.
//
//   {"version": "1.4.0", "notes": "...", "pub_date": "2026-05-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "updater/semver.h"
#include "util/json_decode.h"

namespace updater {

struct PlatformEntry {
  std::string url;
  std::string signature;  // the minisign signature file, as text or as its base64

  static json::Result<PlatformEntry> from_value(const json::Value& v);
};

struct Manifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformEntry> platforms;

  static json::Result<Manifest> from_value(const json::Value& v);
};

// What the manifest offers the running program: the updater hands it back
// unchanged for installation.
struct UpdateOffer {
  std::string version;          // the offered version, written as a semantic version
  std::string running_version;  // the running version the offer was made against
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string platform_key;
  PlatformEntry entry;
};

// No newer version, or a newer one without an archive for this platform; the
// latter carries the line for standard error.
struct NoUpdate {
  std::optional<std::string> message;
};

// The platform key of this build, "{os}-{architecture}": "linux-x86_64".
std::string_view platform_key();

// An offer when the manifest's version (after leading lower-case "v"s) is
// greater than `running` and the manifest has an entry for `platform`.
// Failures: the manifest's version is not a semantic version.
json::Result<std::variant<NoUpdate, UpdateOffer>> evaluate_manifest(const Manifest& m, const Version& running,
                                                                    std::string_view platform);

}  // namespace updater
