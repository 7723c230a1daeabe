// The key-value table `settings` of small runtime values that belong with the
// data (capture switch, idle threshold, stopwatch counter, reminder state,
// dismissed project suggestions). Every reader supplies its own default for a
// missing key. Run on a connection whose lock the caller holds.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "util/sqlite.h"

namespace activity {

// The stored text of `key`; absent when the key is missing, the read fails or
// the value is not text.
std::optional<std::string> read_setting(db::Connection& conn, std::string_view key);

// Inserts or replaces the value of `key`. Answers SQLite's message on failure,
// leaving the stored value as it was.
db::Result<void> write_setting(db::Connection& conn, std::string_view key, std::string_view value);

inline constexpr const char* kDismissedSuggestionsKey = "project_suggestions_dismissed";

// The dismissed project-suggestion keys; empty when the stored value is missing
// or is not exactly one JSON array of strings.
std::set<std::string> load_dismissed_suggestions(db::Connection& conn);

// Adds `key` (byte for byte, untrimmed) to the dismissed set and stores the set
// as a compact JSON array sorted by bytes.
db::Result<void> dismiss_suggestion_key(db::Connection& conn, std::string_view key);

}  // namespace activity
