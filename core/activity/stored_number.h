// Numbers kept as text in the key-value `settings` table. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace activity {

// An unsigned decimal with at most one leading "+" and nothing else around the
// digits, fitting 64 bits; none otherwise (empty, a lone sign, a minus, a
// blank, any other character, too large).
std::optional<std::uint64_t> parse_stored_unsigned(std::string_view text);

}  // namespace activity
