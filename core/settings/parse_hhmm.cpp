/*
 * Reads a time by splitting it at its single colon, parsing both halves with the same strict
 * number reader and combining them into minutes. Normalising goes through that same parse, so both
 * functions accept exactly the same texts.
 */
#include "settings/parse_hhmm.h"

#include <fmt/format.h>

#include <limits>

namespace settings {
namespace {

// Unsigned 32-bit decimal as the settings file has always accepted it: one
// optional leading "+", at least one ASCII digit, nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so v is at most 4294967295 before the next multiplication and the
    // 64-bit sum cannot wrap, however long the text is.
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<std::uint32_t> parse_hhmm(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hours_text = text.substr(0, colon);
  const auto minutes_text = text.substr(colon + 1);
  if (minutes_text.find(':') != std::string_view::npos) return std::nullopt;
  const auto hours = parse_u32(hours_text);
  const auto minutes = parse_u32(minutes_text);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return *hours * 60 + *minutes;
}

std::string normalize_hhmm(std::string_view text, std::string_view fallback) {
  const auto minutes = parse_hhmm(text);
  if (!minutes) return std::string(fallback);
  // Splits the minutes again: 425 gives 425 / 60 = 7 and 425 % 60 = 5, written "07:05".
  return fmt::format("{:02}:{:02}", *minutes / 60, *minutes % 60);
}

}  // namespace settings
