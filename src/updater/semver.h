// updater::Version: a semantic version (2.0.0) read strictly, with precedence
// as the updater orders releases: build metadata breaks the tie that the
// standard leaves, so 1.4.0+a and 1.4.0+b are different versions. Pure; any
// thread.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, empty when none
  std::vector<std::string> build;  // build metadata identifiers, empty when none

  // Exactly "MAJOR.MINOR.PATCH" without leading zeros, then "-pre" and
  // "+build" if given; anything else (a prefix, white space, a missing part,
  // an empty identifier) is no version.
  static std::optional<Version> parse(std::string_view text);

  // Written back in the form `parse` reads.
  std::string to_string() const;

  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};

}  // namespace updater
