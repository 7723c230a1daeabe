// Settings addressed by dotted keys on the command line: key normalization
// (breaks.work-minutes is breaks.workMinutes), reading a typed value, and
// walking a settings record along a key. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/json_reader.h"

namespace kelo {

// Each "."-separated part through camel_segment; empty parts stay empty.
std::string settings_key(std::string_view text);

// The text read as one JSON value (white space around it allowed), else the
// text itself as a JSON string.
json::Value settings_value(std::string_view text);

// The value reached by following each part of a normalized key through
// nested objects; none when a step is missing or not an object.
std::optional<json::Value> walk_settings(const json::Value& record, std::string_view normalized_key);

}  // namespace kelo
