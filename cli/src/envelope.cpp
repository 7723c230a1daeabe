/*
 * Derives an exit status and one line of JSON from a Response; the status depends on the error
 * code alone and not on the ok flag.
 */
#include "envelope.h"

#include "render_helpers.h"

namespace kelo {

int exit_code(const Response& reply) {
  if (!reply.error) return 0;
  const std::string& c = reply.error->code;
  if (c == code::kIncompatible) return 4;
  if (c == code::kAppNotRunning) return 3;
  if (c == code::kInvalidArgument) return 2;
  return 1;
}

std::string envelope_line(const Response& reply, bool full) {
  json::Value envelope = json::Value::object();
  envelope["schemaVersion"] = reply.schema_version;
  envelope["ok"] = reply.ok;
  if (reply.data) envelope["data"] = *reply.data;
  if (reply.error) {
    json::Value error = json::Value::object();
    error["code"] = reply.error->code;
    error["message"] = reply.error->message;
    if (!reply.error->candidates.empty()) error["candidates"] = reply.error->candidates;
    envelope["error"] = std::move(error);
  }
  // Works on the assembled envelope and has to come before the dump, or titles and addresses would
  // be written out.
  if (!full) render::redact(envelope);
  return json::dump_sorted(envelope) + "\n";
}

}  // namespace kelo
