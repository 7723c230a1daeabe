/*
 * Decodes the manifest from JSON and decides whether it offers an update. Manifest::from_value
 * reads the fields and hands "platforms" to read_platforms, which decodes each entry through
 * PlatformEntry. The version stays plain text until evaluate_manifest parses and compares it, so a
 * badly written version passes decoding and fails only there.
 */
#include "updater/manifest.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/try.h"

namespace updater {

namespace {

json::Result<std::map<std::string, PlatformEntry>> read_platforms(const json::Value& v) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  std::map<std::string, PlatformEntry> out;
  for (const auto& [key, value] : v.items()) {
    auto entry = json::decode<PlatformEntry>(value);
    if (!entry) return std::unexpected(std::move(entry).error());
    // emplace doesn't overwrite, so a repeated key is reported instead of one of the two addresses
    // silently winning.
    if (!out.emplace(key, std::move(*entry)).second) return std::unexpected(json::duplicate_field(key));
  }
  return out;
}

}  // namespace

json::Result<PlatformEntry> PlatformEntry::from_value(const json::Value& v) {
  PlatformEntry e;
  TRY(json::Record("struct PlatformEntry")
          .objects_only()
          .required("url", e.url)
          .required("signature", e.signature)
          .read(v));
  return e;
}

json::Result<Manifest> Manifest::from_value(const json::Value& v) {
  Manifest m;
  TRY(json::Record("struct Manifest")
          .objects_only()
          .required("version", m.version)
          .defaulted("notes", m.notes)
          .defaulted("pub_date", m.pub_date)
          .custom("platforms", true, m.platforms, read_platforms)
          .read(v));
  return m;
}

// Chosen at compile time, and an architecture without a key stops the build. The views refer to
// string literals, so they stay valid for the whole run.
std::string_view platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "linux-riscv64";
#else
#error "no update platform key for this architecture"
#endif
}

json::Result<std::variant<NoUpdate, UpdateOffer>> evaluate_manifest(const Manifest& m, const Version& running,
                                                                    std::string_view platform) {
  std::string_view text = m.version;
  // For "v1.4.0" one character is removed. For "vv" the search gives npos, and min turns that into
  // the length 2, since removing more than the text holds is undefined.
  text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
  auto offered = Version::parse(text);
  if (!offered)
    return std::unexpected(
        fmt::format("the update manifest's version \"{}\" is not a semantic version", m.version));
  // Equal versions stop here too. This precedes the platform lookup so that an up-to-date program
  // gets no message about a missing archive.
  if (!(running < *offered)) return NoUpdate{};
  auto entry = m.platforms.find(std::string(platform));
  if (entry == m.platforms.end())
    return NoUpdate{fmt::format("no update available for this platform: {}", platform)};
  // Filled by position, so the order must follow UpdateOffer's fields.
  return UpdateOffer{offered->to_string(), running.to_string(),   m.notes,
                     m.pub_date,           std::string(platform), entry->second};
}

}  // namespace updater
