#include "util/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace util {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Decodes one scalar value at `i` and moves `i` past it. An ill-formed
// sequence yields kInvalid and moves past its maximal ill-formed part: the
// longest prefix that could still have begun a valid sequence, at least one
// byte.
char32_t next_scalar(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    ++i;
    return kInvalid;
  }
  std::size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    if (k >= s.size()) {
      i = k;
      return kInvalid;
    }
    const std::uint8_t b = byte(k);
    const std::uint8_t min = n == 0 ? lo : 0x80;
    const std::uint8_t max = n == 0 ? hi : 0xBF;
    if (b < min || b > max) {
      i = k;
      return kInvalid;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i = k;
  return cp;
}

bool is_white_space(char32_t cp) {
  return cp != kInvalid && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

using CaseMapPtr = std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>;

// One root-locale case map per thread: a UCaseMap is not shareable.
UCaseMap* case_map() {
  thread_local CaseMapPtr map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return CaseMapPtr(ucasemap_open("", 0, &status), &ucasemap_close);
  }();
  return map.get();
}

using MapFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view text, MapFn fn) {
  std::string valid = make_valid_utf8(text);
  if (valid.empty()) return valid;
  UCaseMap* map = case_map();
  if (map == nullptr) return valid;
  const auto in_len = static_cast<int32_t>(valid.size());
  // Full case mapping grows a string at most threefold.
  std::string out(valid.size() * 3 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = fn(map, out.data(), static_cast<int32_t>(out.size()), valid.data(), in_len, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), '\0');
    status = U_ZERO_ERROR;
    n = fn(map, out.data(), n, valid.data(), in_len, &status);
  }
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return valid;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (!is_white_space(next_scalar(text, next))) break;
    i = next;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  // Walk forward (UTF-8 cannot be decoded backwards reliably when it may be
  // ill-formed) and remember where the last non-space character ended.
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = next_scalar(text, i);
    if (!is_white_space(cp)) end = i;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool is_blank(std::string_view text) { return trim_start(text).empty(); }

std::string to_lower(std::string_view text) { return map_case(text, &ucasemap_utf8ToLower); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string to_upper(std::string_view text) { return map_case(text, &ucasemap_utf8ToUpper); }

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) next_scalar(text, i);
  return count;
}

std::string_view truncate_scalars(std::string_view text, std::size_t max_scalars) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < max_scalars && i < text.size(); ++n) next_scalar(text, i);
  return text.substr(0, i);
}

std::size_t valid_sequence_at(std::string_view bytes, std::size_t i) {
  std::size_t end = i;
  return next_scalar(bytes, end) == kInvalid ? 0 : end - i;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Stored and captured texts are mostly ASCII: eight bytes without a high
    // bit at once.
    if (std::uint64_t word; i + 8 <= bytes.size()) {
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080'8080'8080'8080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (next_scalar(bytes, i) == kInvalid) return false;
  }
  return true;
}

std::string make_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    if (next_scalar(bytes, i) == kInvalid) {
      out += kReplacement;
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace util
