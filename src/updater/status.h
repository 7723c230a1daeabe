// The updater's published status: the phase of the running check or
// installation, the program's version, the update found by the last successful
// check with its release notes, and the last failure meant for the user. Its
// JSON form is the payload of "update-status" and the reply of the update
// commands. Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json_reader.h"

namespace updater {

struct ReleaseNote {
  std::string version;
  std::optional<std::string> published_at;  // as the code host wrote it
  std::string notes;
  bool operator==(const ReleaseNote&) const = default;
};

struct AvailableUpdate {
  std::string version;
  std::vector<ReleaseNote> releases;  // newest first, never empty
  bool operator==(const AvailableUpdate&) const = default;
};

struct UpdatePhase {
  enum class Kind { idle, checking, downloading, installing };
  Kind kind = Kind::idle;
  std::uint64_t downloaded = 0;        // downloading only
  std::optional<std::uint64_t> total;  // downloading only: the announced length

  static UpdatePhase idle() { return {}; }
  static UpdatePhase checking() { return {Kind::checking, 0, std::nullopt}; }
  static UpdatePhase installing() { return {Kind::installing, 0, std::nullopt}; }
  static UpdatePhase downloading(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    return {Kind::downloading, downloaded, total};
  }
  bool operator==(const UpdatePhase&) const = default;
};

struct UpdateStatus {
  UpdatePhase phase;
  std::string current_version;
  std::optional<AvailableUpdate> available;
  std::optional<std::string> error;
  // False in a build without an update signing key, which can never install
  // an update: the settings say so instead of offering a check.
  bool set_up = true;

  // {"currentVersion", "phase": {"kind", ["downloaded", "total"]}, "available":
  // null | {"version", "releases": [{"version", "publishedAt", "notes"}]},
  // "error", "setUp"}, keys in this order.
  json::Value to_json() const;
};

}  // namespace updater
