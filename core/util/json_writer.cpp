// The compact writer: the same text as nlohmann's dump with replacement of
// invalid UTF-8, written into one caller-owned text. Strings are copied in
// runs of bytes that need no escape, so a reply holding a text of megabytes
// (a year's export) costs little more than a copy.
#include <fmt/format.h>

#include <cstdint>
#include <cstring>

#include "util/json_reader.h"
#include "util/large_buffer.h"
#include "util/unicode.h"

namespace json {

namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Whether any of the eight bytes at `p` needs a look of its own: an escape
// or a byte of 0x80 and above. Exact as a yes or no (not as to which byte),
// so a plain block of text is passed over eight bytes at a time.
bool any_special(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
  return ((w & kHigh) | below_space | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\'))) != 0;
}

// The string with its quotes; false (nothing written) when it holds invalid
// UTF-8, which the caller leaves to nlohmann's replacement.
bool write_valid_string(std::string& out, std::string_view s) {
  const std::size_t mark = out.size();
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (i + 8 <= s.size() && !any_special(s.data() + i)) {
      i += 8;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = util::valid_sequence_at(s, i);
      if (n == 0) {
        out.resize(mark);
        return false;
      }
      i += n;
      continue;
    }
    if (!needs_escape(c)) {
      ++i;
      continue;
    }
    out.append(s.data() + run, i - run);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
    }
    run = ++i;
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
  return true;
}

template <class T>
void write_integer(std::string& out, T n) {
  const fmt::format_int text(n);
  out.append(text.data(), text.size());
}

// A generous guess at the written size: every string's bytes and a little
// for each value, so that the text is allocated once.
template <class J>
std::size_t size_hint(const J& v) {
  switch (v.type()) {
    case nlohmann::detail::value_t::object: {
      std::size_t n = 2;
      for (const auto& [key, child] : v.template get_ref<const typename J::object_t&>())
        n += key.size() + 4 + size_hint(child);
      return n;
    }
    case nlohmann::detail::value_t::array: {
      std::size_t n = 2;
      for (const auto& child : v) n += 1 + size_hint(child);
      return n;
    }
    case nlohmann::detail::value_t::string: {
      const auto& s = v.template get_ref<const std::string&>();
      return s.size() + s.size() / 64 + 2;
    }
    default:
      return 24;
  }
}

template <class J>
void write_nlohmann(std::string& out, const J& v) {
  try {
    out += v.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  } catch (const std::exception&) {
    // With replacement on, nlohmann has nothing left to throw for.
    out += "null";
  }
}

template <class J>
void write_string(std::string& out, const std::string& s) {
  if (!write_valid_string(out, s)) write_nlohmann(out, J(s));
}

template <class J>
void write_value(std::string& out, const J& v) {
  switch (v.type()) {
    case nlohmann::detail::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, child] : v.template get_ref<const typename J::object_t&>()) {
        if (!first) out += ',';
        first = false;
        write_string<J>(out, key);
        out += ':';
        write_value(out, child);
      }
      out += '}';
      return;
    }
    case nlohmann::detail::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& child : v) {
        if (!first) out += ',';
        first = false;
        write_value(out, child);
      }
      out += ']';
      return;
    }
    case nlohmann::detail::value_t::string:
      return write_string<J>(out, v.template get_ref<const std::string&>());
    case nlohmann::detail::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      return;
    case nlohmann::detail::value_t::null:
      out += "null";
      return;
    case nlohmann::detail::value_t::number_integer:
      return write_integer(out, v.template get<std::int64_t>());
    case nlohmann::detail::value_t::number_unsigned:
      return write_integer(out, v.template get<std::uint64_t>());
    default:  // floats, binary, discarded: as nlohmann writes them
      return write_nlohmann(out, v);
  }
}

}  // namespace

void dump_to(std::string& out, const Value& v) {
  util::reserve_large(out, out.size() + size_hint(v));
  write_value(out, v);
}

void dump_to(std::string& out, const SortedValue& v) {
  util::reserve_large(out, out.size() + size_hint(v));
  write_value(out, v);
}

}  // namespace json
