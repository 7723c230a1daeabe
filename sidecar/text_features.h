// Hashed text features shared by the sentence embedding and the personal
// classifier: case-folded words, word pairs and character n-grams of each
// word, each reduced to a 64-bit hash that is the same on every machine and
// in every run. Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hourlark_ml {

struct HashedFeature {
  std::uint64_t hash = 0;
  float weight = 0;

  bool operator==(const HashedFeature&) const = default;
};

// The words of `text`: maximal runs of letters, digits and combining marks,
// case-folded, as UTF-32 code points.
std::vector<std::u32string> text_words(std::string_view text);

// Appends the features of `text` to `out` (a feature may appear more than
// once). Nothing is appended for a text without words.
void append_text_features(std::string_view text, std::vector<HashedFeature>& out);

}  // namespace hourlark_ml
