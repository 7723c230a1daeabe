// Fuzz target: the one strict JSON reader that every payload from outside
// goes through (socket requests, settings.json, web-interface arguments,
// sidecar lines). Checked against nlohmann's own parser: it may refuse more
// (nesting deeper than 128, numbers beyond a double, a byte-order mark), but
// never accepts text that is not one JSON value (a raw NUL byte can never be
// part of JSON text, whatever a parser takes it for), never refuses plain
// JSON within its limits, and what it accepts writes back to the same value.
// Its one-pass path answers exactly what its event parser answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "util/json_reader.h"

namespace {

// The deepest nesting of arrays and objects, counted outside strings.
int nesting_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const bool has_nul = text.find('\0') != std::string_view::npos;
  const bool plain_json = !has_nul && nlohmann::json::accept(text.begin(), text.end());
  auto value = json::parse(text);
  // The one-pass path and the event parser agree on every text.
  auto events = json::detail::parse_by_events(text);
  fuzz::require(value.has_value() == events.has_value());
  fuzz::require(value ? json::dump(*value) == json::dump(*events)
                      : value.error().to_string() == events.error().to_string());
  if (!value) {
    const std::string& why = value.error().message;
    fuzz::require(!plain_json || nesting_depth(text) > 128 || why == "number out of range" ||
                  text.starts_with("\xEF\xBB\xBF"));
    return 0;
  }
  fuzz::require(plain_json);
  auto again = json::parse(json::dump(*value));
  fuzz::require(again.has_value() && json::dump(*again) == json::dump(*value));
  return 0;
}
