/*
 * Accepts stored text as one optional leading plus followed by ASCII digits alone; a bare "+",
 * signs, spaces or a value beyond 64 bits give nullopt.
 */
#include "activity/stored_number.h"

#include <charconv>

namespace activity {

std::optional<std::uint64_t> parse_stored_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace activity
