// The JSON envelope of a reply and the exit code that scripts rely on.
// Pure; any thread.
#pragma once

#include <string>

#include "response.h"

namespace kelo {

// 0 without an error; INVALID_ARGUMENT 2, APP_NOT_RUNNING 3, INCOMPATIBLE 4,
// any other code 1.
int exit_code(const Response& reply);

// The envelope: schemaVersion, ok, data when present, error when present
// (candidates only when there are some); keys sorted at every depth, titles
// and addresses removed unless `full`; compact, one line feed after it.
std::string envelope_line(const Response& reply, bool full);

}  // namespace kelo
