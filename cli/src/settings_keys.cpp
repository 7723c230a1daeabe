/*
 * Normalizes dotted setting keys, reads a typed value as JSON or else as plain text, and finds the
 * value a normalized key names inside the settings record.
 */
#include "settings_keys.h"

#include <vector>

#include "render_helpers.h"

namespace kelo {

namespace {

// Always returns at least one part: an empty key gives one empty part. The parts point into the
// caller's text.
std::vector<std::string_view> parts_of(std::string_view key) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = key.find('.');
    parts.push_back(key.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    key.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string settings_key(std::string_view text) {
  std::string out;
  bool first = true;
  for (auto part : parts_of(text)) {
    if (!first) out += '.';
    out += camel_segment(part);
    first = false;
  }
  return out;
}

json::Value settings_value(std::string_view text) {
  auto parsed = json::parse(text);
  // 45 becomes a number and true a boolean; dark is not JSON and stays text.
  if (parsed) return std::move(*parsed);
  return json::Value(std::string(text));
}

std::optional<json::Value> walk_settings(const json::Value& record, std::string_view normalized_key) {
  const json::Value* at = &record;
  for (auto part : parts_of(normalized_key)) {
    if (!at->is_object()) return std::nullopt;
    const json::Value* next = nullptr;
    for (auto it = at->begin(); it != at->end(); ++it)
      if (it.key() == part) next = &*it;
    if (!next) return std::nullopt;
    at = next;
  }
  return *at;
}

}  // namespace kelo
