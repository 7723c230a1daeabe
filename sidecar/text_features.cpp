/*
 * Turns a text into weighted 64-bit hashes without keeping a vocabulary. text_words folds the case
 * and cuts the text into words; append_text_features walks them in order and appends, per word,
 * the word itself, its pair with the word before and its n-grams. The hashes rest on fixed seeds
 * and integer arithmetic, so a change to a seed, the mixing steps or the gram lengths makes new
 * hashes differ from those computed before.
 */
#include "text_features.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace hourlark_ml {
namespace {

// Distinct starting values keep the kinds of feature apart.
constexpr std::uint64_t kWordSeed = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kPairSeed = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kGramSeed = 0x165667B19E3779F9ull;

// The boundary mark around a word, so that n-grams know prefixes and suffixes.
constexpr char32_t kBoundary = U'\u0001';

constexpr int kMinGram = 3;
constexpr int kMaxGram = 5;

constexpr float kWordWeight = 1.0f;
constexpr float kPairWeight = 0.7f;

// The result depends on the order of the calls as well as on the values, so the pair "deep work"
// hashes differently from "work deep".
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

std::uint64_t hash_units(std::uint64_t seed, const char32_t* begin, const char32_t* end) {
  std::uint64_t h = seed;
  for (const char32_t* p = begin; p != end; ++p) h = mix(h, static_cast<std::uint64_t>(*p));
  return mix(h, static_cast<std::uint64_t>(end - begin));
}

bool is_word_char(UChar32 c) {
  if (u_isalnum(c)) return true;
  const auto type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

}  // namespace

std::vector<std::u32string> text_words(std::string_view text) {
  icu::UnicodeString folded =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  folded.foldCase();
  std::vector<std::u32string> words;
  std::u32string current;
  for (int32_t i = 0; i < folded.length();) {
    const UChar32 c = folded.char32At(i);
    // A code point above U+FFFF takes two UTF-16 units, so a fixed step of one would land inside
    // it.
    i += U16_LENGTH(c);
    if (is_word_char(c)) {
      current.push_back(static_cast<char32_t>(c));
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      // A moved-from string has no specified content, so it is emptied before the next word
      // starts.
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

void append_text_features(std::string_view text, std::vector<HashedFeature>& out) {
  const auto words = text_words(text);
  std::uint64_t previous = 0;
  std::u32string marked;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::u32string& word = words[w];
    const std::uint64_t word_hash = hash_units(kWordSeed, word.data(), word.data() + word.size());
    out.push_back({word_hash, kWordWeight});
    if (w > 0) out.push_back({mix(mix(kPairSeed, previous), word_hash), kPairWeight});
    previous = word_hash;

    marked.assign(1, kBoundary);
    marked += word;
    marked += kBoundary;
    const int length = static_cast<int>(marked.size());
    // A word's n-grams together weigh as much as the word itself, so that
    // long words do not drown the word features.
    int grams = 0;
    // With its two marks "cat" has length 5 and gives 3 + 2 + 1 = 6 grams. Each weighs 1/sqrt(6),
    // about 0.41, so their squares add up to 1, the square of the word's own weight.
    for (int n = kMinGram; n <= kMaxGram; ++n) grams += std::max(0, length - n + 1);
    if (grams == 0) continue;
    const float gram_weight = 1.0f / std::sqrt(static_cast<float>(grams));
    for (int n = kMinGram; n <= kMaxGram; ++n) {
      for (int start = 0; start + n <= length; ++start) {
        const char32_t* begin = marked.data() + start;
        out.push_back({hash_units(kGramSeed, begin, begin + n), gram_weight});
      }
    }
  }
}

}  // namespace hourlark_ml
