// Unicode text helpers over UTF-8 strings: white-space trimming, full case
// mapping, counting and cutting by scalar values (never bytes), and repairing
// invalid UTF-8. Character data comes from ICU. Pure functions, safe on any
// thread.
//
// Inputs are expected to be valid UTF-8; where one is not, each invalid
// sequence counts as one U+FFFD, exactly as make_valid_utf8 would replace it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// Without the characters of Unicode's White_Space property at both ends (or
// only the start, or only the end). Answers a view into `text`.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Empty, or only white space.
bool is_blank(std::string_view text);

// Full, locale-independent case mapping of the whole text, which may change its
// length: "ß" upper-cases to "SS", a word-final "Σ" lower-cases to "ς".
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// Only A-Z turned into a-z, every other byte kept: for identifiers, domains
// and keywords that are ASCII by definition.
std::string ascii_lower(std::string_view text);

// The number of Unicode scalar values.
std::size_t count_scalars(std::string_view text);

// The longest prefix of at most `max_scalars` scalar values; never splits a
// character. A view into `text`.
std::string_view truncate_scalars(std::string_view text, std::size_t max_scalars);

bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed sequence that starts at `bytes[i]`, or 0 when
// none does there: no overlong forms, surrogates or code points above
// U+10FFFF.
std::size_t valid_sequence_at(std::string_view bytes, std::size_t i);

// `bytes` with every invalid sequence (each maximal ill-formed part, as the
// Unicode standard recommends) replaced by U+FFFD; valid input is unchanged.
std::string make_valid_utf8(std::string_view bytes);

}  // namespace util
