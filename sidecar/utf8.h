// UTF-8 repair for text that crosses the sidecar's pipes and files: request
// lines and reply texts are made valid before anything reads or writes them.
// Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace hourlark_ml {

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every maximal ill-formed subsequence replaced by U+FFFD, the
// way the Unicode standard recommends; valid input comes back unchanged.
std::string repair_utf8(std::string_view bytes);

// `text` without leading and trailing Unicode white space (line breaks
// included). `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace hourlark_ml
