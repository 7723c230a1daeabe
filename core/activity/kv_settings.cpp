/*
 * Reads and writes text values in the settings table and keeps the dismissed suggestion keys there
 * as one JSON array. Adding a key loads the whole set, inserts into it and writes the array back,
 * so the caller's lock must cover both steps or a key stored in between would be lost.
 */
#include "activity/kv_settings.h"

#include <nlohmann/json.hpp>

#include <variant>

#include "util/json_reader.h"
#include "util/try.h"

namespace activity {

std::optional<std::string> read_setting(db::Connection& conn, std::string_view key) {
  auto st = conn.query(R"sql(SELECT value FROM settings WHERE key = ?1)sql", key);
  if (!st) return std::nullopt;
  auto row = st->step();
  // The first test catches a failed step, the second a missing row.
  if (!row || !*row) return std::nullopt;
  db::Value v = st->get_value(0);
  if (auto* text = std::get_if<std::string>(&v)) return std::move(*text);
  return std::nullopt;
}

db::Result<void> write_setting(db::Connection& conn, std::string_view key, std::string_view value) {
  return conn.execute(R"sql(
    INSERT INTO settings (key, value) VALUES (?1, ?2)
    ON CONFLICT(key) DO UPDATE SET value = excluded.value;
  )sql",
                      key, value);
}

std::set<std::string> load_dismissed_suggestions(db::Connection& conn) {
  auto stored = read_setting(conn, kDismissedSuggestionsKey);
  if (!stored) return {};
  // The strict reader: malformed JSON, invalid UTF-8, a byte-order mark or
  // trailing text all count as an unreadable value.
  const auto doc = json::parse(*stored);
  if (!doc || !doc->is_array()) return {};
  std::set<std::string> keys;
  for (const auto& item : *doc) {
    // One element of another type discards the keys read so far: ["a", 1] gives an empty set.
    if (!item.is_string()) return {};
    keys.insert(item.get<std::string>());
  }
  return keys;
}

db::Result<void> dismiss_suggestion_key(db::Connection& conn, std::string_view key) {
  // std::set orders std::string by unsigned bytes, the stored order.
  std::set<std::string> keys = load_dismissed_suggestions(conn);
  keys.emplace(key);
  nlohmann::json array = nlohmann::json::array();
  for (const auto& k : keys) array.push_back(k);
  // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
  const std::string value = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return write_setting(conn, kDismissedSuggestionsKey, value);
}

}  // namespace activity
