// Text measures shared by the invoice checks: trimming Unicode white space,
// counting characters (scalar values) and counting text lines. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace invoices::text {

// Unicode White_Space property (the set Rust's and ICU's trim use).
bool is_white_space(char32_t c);

// Without white space at either end.
std::string trim(std::string_view s);

// Unicode scalar values in valid UTF-8 (an invalid byte counts as one).
std::size_t char_count(std::string_view s);

// Lines end at a line feed; a final line feed starts no new line; "" is 0.
std::size_t line_count(std::string_view s);

// Decoding and encoding UTF-8; invalid bytes become U+FFFD.
std::u32string to_u32(std::string_view s);
std::string to_utf8(std::u32string_view s);

}  // namespace invoices::text
