// Times of day written "HH:MM" (24-hour local time): reading them into minutes
// after midnight and writing them back in their two-digit form. Pure functions,
// safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Minutes after midnight (0 to 1439), or none when the text is not exactly one
// colon between two unsigned decimals (an optional single "+", then ASCII
// digits) with hours at most 23 and minutes at most 59. "7:5" and "+7:05" read
// as 425; "24:00", "0700", " 07:00" and "07:" do not read.
std::optional<std::uint32_t> parse_hhmm(std::string_view text);

// The text's time in its two-digit form ("7:5" -> "07:05"), or `fallback`
// when it does not read.
std::string normalize_hhmm(std::string_view text, std::string_view fallback);

}  // namespace settings
