/*
 * Builds the JSON form of an UpdateStatus. to_json assembles the outer object and leaves the phase
 * and the available update to one helper each. Keys appear in the order they are assigned, so
 * moving an assignment changes the written text.
 */
#include "updater/status.h"
#include "util/json_reader.h"

namespace updater {

namespace {

const char* kind_word(UpdatePhase::Kind k) {
  switch (k) {
    case UpdatePhase::Kind::idle:
      return "idle";
    case UpdatePhase::Kind::checking:
      return "checking";
    case UpdatePhase::Kind::downloading:
      return "downloading";
    case UpdatePhase::Kind::installing:
      return "installing";
  }
  // Reached only for a value outside the enumeration; the switch covers every named kind.
  return "idle";
}

using json::or_null;

json::Value phase_json(const UpdatePhase& p) {
  json::Value out = json::Value::object();
  out["kind"] = kind_word(p.kind);
  // The two counts are written for this phase alone. A length that was not announced gives
  // "total": null, so the key is still there.
  if (p.kind == UpdatePhase::Kind::downloading) {
    out["downloaded"] = p.downloaded;
    out["total"] = or_null(p.total);
  }
  return out;
}

json::Value available_json(const AvailableUpdate& a) {
  json::Value releases = json::Value::array();
  for (const auto& r : a.releases) {
    json::Value note = json::Value::object();
    note["version"] = r.version;
    note["publishedAt"] = or_null(r.published_at);
    note["notes"] = r.notes;
    releases.push_back(std::move(note));
  }
  json::Value out = json::Value::object();
  out["version"] = a.version;
  out["releases"] = std::move(releases);
  return out;
}

}  // namespace

json::Value UpdateStatus::to_json() const {
  json::Value out = json::Value::object();
  out["currentVersion"] = current_version;
  out["phase"] = phase_json(phase);
  // Both branches must have the same type, hence the explicit null Value.
  out["available"] = available ? available_json(*available) : json::Value(nullptr);
  out["error"] = or_null(error);
  out["setUp"] = set_up;
  return out;
}

}  // namespace updater
