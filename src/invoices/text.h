// Text measures of the invoice checks that the shared Unicode helpers do not
// cover: counting text lines, and moving between UTF-8 and code points for
// layout. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace invoices::text {

// Lines end at a line feed; a final line feed starts no new line; "" is 0.
std::size_t line_count(std::string_view s);

// Decoding and encoding UTF-8; invalid sequences become U+FFFD.
std::u32string to_u32(std::string_view s);
std::string to_utf8(std::u32string_view s);

}  // namespace invoices::text
