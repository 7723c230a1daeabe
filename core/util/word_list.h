// Closed word lists: an enumeration's words in declaration order, said once
// beside the enumeration, and the conversions both ways. Each module keeps
// its own list (activity::kExportFormatWords, ...); kelo's options, the
// socket and the web interface's commands all read them. Pure; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The word of a value, exactly as it is written and read.
template <class E, std::size_t N>
constexpr std::string_view word_of(E value, const std::array<std::string_view, N>& words) {
  return words[static_cast<std::size_t>(value)];
}

// The value of a word, compared byte for byte; none for any other text.
template <class E, std::size_t N>
constexpr std::optional<E> value_of(std::string_view word, const std::array<std::string_view, N>& words) {
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] == word) return static_cast<E>(i);
  return std::nullopt;
}

template <std::size_t N>
std::vector<std::string> word_vector(const std::array<std::string_view, N>& words) {
  return {words.begin(), words.end()};
}

}  // namespace util
