#include "util/json_reader.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "util/unicode.h"

namespace json {
namespace {

// Deeper nesting than this is refused, so that no later recursive walk over a
// value can run out of stack: 128 levels are read, the 129th is not.
constexpr std::size_t kMaxDepth = 128;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Line and column after `consumed` bytes: the line counts from 1, the column
// is the number of bytes consumed on that line.
ParseError error_at(std::string message, std::string_view text, std::size_t consumed) {
  consumed = std::min(consumed, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return ParseError{std::move(message), line, consumed - line_start};
}

// Index of the opening bracket that nests one level deeper than kMaxDepth.
std::size_t too_deep_index(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// The common case, fast: text that is one valid JSON value within the
// reader's limits is read here in one pass, long strings copied in runs
// rather than byte by byte. Anything else (any failure, and numbers past the
// 64-bit integers or a double) makes it give up, and the event parser below
// reads the text again to find the reader's exact description.
class FastReader {
 public:
  explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Value> read() {
    skip_ws();
    Value v;
    if (!value(v, 0)) return std::nullopt;
    skip_ws();
    if (p_ != end_) return std::nullopt;
    return v;
  }

 private:
  void skip_ws() {
    while (p_ != end_ && is_ws(*p_)) ++p_;
  }

  bool value(Value& out, std::size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"':
        // Read in place: a Value built from a string would copy it.
        out = Value(Value::value_t::string);
        return string(out.get_ref<std::string&>());
      case 't':
        return literal("true", out, Value(true));
      case 'f':
        return literal("false", out, Value(false));
      case 'n':
        return literal("null", out, Value(nullptr));
      default:
        return number(out);
    }
  }

  bool literal(std::string_view word, Value& out, Value v) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    out = std::move(v);
    return true;
  }

  bool object(Value& out, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = Value::object();
    // Gathered apart and moved in once: the object's own members have constant
    // keys, so growing it would copy every value read so far.
    std::vector<std::pair<std::string, Value>> members;
    const auto finish = [&] {
      auto& object = out.get_ref<Value::object_t&>();
      object.reserve(members.size());
      for (auto& [key, v] : members) object.emplace_back(std::move(key), std::move(v));
      return true;
    };
    skip_ws();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      skip_ws();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skip_ws();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_ws();
      // Appended, not looked up: a repeated key stays visible to the decoders.
      members.emplace_back(std::move(key), Value());
      if (!value(members.back().second, depth)) return false;
      skip_ws();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return finish();
      }
      if (*p_++ != ',') return false;
    }
  }

  bool array(Value& out, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = Value::array();
    auto& items = out.get_ref<Value::array_t&>();
    skip_ws();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      skip_ws();
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      skip_ws();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  // Integers stay integers (unsigned when written without a minus sign),
  // "-0" and every number with a fraction or an exponent are floats.
  bool number(Value& out) {
    const char* start = p_;
    auto digits = [&] {
      const char* from = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ != from;
    };
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      integer = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      integer = false;
    }
    if (integer && negative) {
      std::int64_t i = 0;
      if (std::from_chars(start, p_, i).ec != std::errc()) return false;
      out = i == 0 ? Value(-0.0) : Value(i);
      return true;
    }
    if (integer) {
      std::uint64_t u = 0;
      if (std::from_chars(start, p_, u).ec != std::errc()) return false;
      out = Value(u);
      return true;
    }
    double d = 0;
    if (std::from_chars(start, p_, d).ec != std::errc() || !std::isfinite(d)) return false;
    out = Value(d);
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u".
  bool hex4(std::uint32_t& v) {
    if (end_ - p_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex(p_[i]);
      if (h < 0) return false;
      v = v << 4 | static_cast<std::uint32_t>(h);
    }
    p_ += 4;
    return true;
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Whether the eight bytes at `p` are all printable ASCII other than a
  // backslash, so that a string's plain text is taken eight bytes at a time.
  static bool plain8(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
    const std::uint64_t v = w ^ (kOnes * '\\');
    const std::uint64_t backslash = (v - kOnes) & ~v & kHigh;
    return ((w & kHigh) | below_space | backslash) == 0;
  }

  // The closing quote of the string whose text starts at `p`, or end_.
  const char* closing_quote(const char* p) const {
    for (;;) {
      p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end_ - p)));
      if (p == nullptr) return end_;
      std::size_t slashes = 0;
      while (p - static_cast<std::ptrdiff_t>(slashes) > p_ &&
             p[-1 - static_cast<std::ptrdiff_t>(slashes)] == '\\')
        ++slashes;
      if (slashes % 2 == 0) return p;
      ++p;
    }
  }

  bool string(std::string& out) {
    ++p_;
    const char* close = closing_quote(p_);
    if (close == end_) return false;
    out.reserve(static_cast<std::size_t>(close - p_));
    while (p_ != close) {
      const char* run = p_;
      while (close - p_ >= 8 && plain8(p_)) p_ += 8;
      while (p_ != close && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80 && *p_ != '\\')
        ++p_;
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == close) break;
      const auto c = static_cast<unsigned char>(*p_);
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t n =
            util::valid_sequence_at(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
        if (n == 0 || p_ + n > close) return false;
        out.append(p_, n);
        p_ += n;
        continue;
      }
      if (!escape(out)) return false;
    }
    ++p_;
    return true;
  }

  bool escape(std::string& out) {
    ++p_;
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  const char* p_;
  const char* end_;
};

// Builds a Value from the parser's events and turns its failures into the
// reader's descriptions.
class Builder {
 public:
  using binary_t = Value::binary_t;

  explicit Builder(std::string_view text) : text_(text) {}

  bool null() { return add(Value(nullptr)); }
  bool boolean(bool b) { return add(Value(b)); }
  // The parser reports only numbers written with a minus sign as signed
  // integers; "-0" among them must stay a float, as it is not an integer.
  bool number_integer(std::int64_t i) { return add(i == 0 ? Value(-0.0) : Value(i)); }
  bool number_unsigned(std::uint64_t u) { return add(Value(u)); }
  bool number_float(double d, const std::string&) { return add(Value(d)); }
  bool string(std::string& s) { return add(Value(std::move(s))); }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Value::object()); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& k) {
    key_ = std::move(k);
    have_key_ = true;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) {
    error_ = describe(position, last_token, ex);
    return false;
  }

  util::Result<Value, ParseError> finish(bool ok) {
    if (error_) return std::unexpected(std::move(*error_));
    if (!ok) return std::unexpected(error_at("expected value", text_, 0));
    return std::move(root_);
  }

 private:
  Value* add(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      root_started_ = true;
      return &root_;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      auto& arr = parent.get_ref<Value::array_t&>();
      arr.push_back(std::move(v));
      return &arr.back();
    }
    // Members are appended, not looked up: a repeated key stays visible to
    // the record decoders.
    auto& obj = parent.get_ref<Value::object_t&>();
    obj.push_back({std::move(key_), std::move(v)});
    have_key_ = false;
    return &obj.back().second;
  }

  bool open(Value container) {
    if (stack_.size() >= kMaxDepth) {
      error_ = error_at("recursion limit exceeded", text_, too_deep_index(text_) + 1);
      return false;
    }
    stack_.push_back(add(std::move(container)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  // Where the token that the parser refused begins; `end` is just past the
  // byte where the parser stopped (the end of the text counts as one byte).
  std::size_t token_start(std::size_t end, const std::string& last_token, bool in_string,
                          bool in_number = false) const {
    if (end == 0) return 0;
    if (in_string) {
      // Back to the opening quote: the first quote not escaped by an odd run
      // of backslashes.
      for (std::size_t i = end - 1; i-- > 0;) {
        if (text_[i] != '"') continue;
        std::size_t slashes = 0;
        while (slashes < i && text_[i - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) return i;
      }
      return 0;
    }
    const char last = text_[end - 1];
    if (std::string_view("[]{}:,").find(last) != std::string_view::npos) return end - 1;
    // A literal (or a word that is none): the run of letters up to the end.
    // A number that failed part-way also ends in a letter, but the parser
    // keeps a number's text from its first byte.
    if (std::isalpha(static_cast<unsigned char>(last)) && !in_number) {
      std::size_t start = end - 1;
      while (start > 0 && std::isalpha(static_cast<unsigned char>(text_[start - 1]))) --start;
      return start;
    }
    // Strings and numbers: the parser's token text starts with the token.
    return end - std::min(end, last_token.size());
  }

  // The last byte before `index` that is not white space, or 0.
  char previous_byte(std::size_t index) const {
    while (index > 0) {
      char c = text_[--index];
      if (!is_ws(c)) return c;
    }
    return 0;
  }

  // Just past the complete value that starts at `i`.
  std::size_t value_end(std::size_t i) const {
    const std::size_t n = text_.size();
    auto digits = [&] {
      while (i < n && text_[i] >= '0' && text_[i] <= '9') ++i;
    };
    const char c = text_[i];
    if (c == '"' || c == '[' || c == '{') {
      std::size_t depth = 0;
      bool in_string = false;
      for (; i < n; ++i) {
        char b = text_[i];
        if (in_string) {
          if (b == '\\')
            ++i;
          else if (b == '"')
            in_string = false;
        } else if (b == '"') {
          in_string = true;
        } else if (b == '[' || b == '{') {
          ++depth;
        } else if (b == ']' || b == '}') {
          --depth;
        }
        if (!in_string && depth == 0) return i + 1;
      }
      return n;
    }
    if (c == 't' || c == 'n') return i + 4;
    if (c == 'f') return i + 5;
    if (c == '-') ++i;
    if (i < n && text_[i] == '0')
      ++i;
    else
      digits();
    if (i < n && text_[i] == '.') {
      ++i;
      digits();
    }
    if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      if (i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
      digits();
    }
    return i;
  }

  // A failure inside a token where a value was expected.
  ParseError token_failure(std::string_view what, std::size_t position, std::size_t start) const {
    auto has = [&](const char* s) { return what.find(s) != std::string_view::npos; };
    if (has("control character"))
      return error_at("control character (\\u0000-\\u001F) found while parsing a string", text_, position);
    if (has("surrogate")) return error_at("lone leading surrogate in hex escape", text_, position);
    if (has("UTF-8")) return error_at("invalid unicode code point", text_, position);
    if (has("invalid string")) return error_at("invalid escape", text_, position);
    if (has("invalid number")) return error_at("invalid number", text_, position);
    const char first = text_[start];
    if (first == 't' || first == 'f' || first == 'n') return error_at("expected ident", text_, position);
    return error_at("expected value", text_, position);
  }

  ParseError describe(std::size_t position, const std::string& last_token,
                      const nlohmann::detail::exception& ex) const {
    const std::string_view what = ex.what();
    const std::size_t n = text_.size();
    if (ex.id == 406) return error_at("number out of range", text_, position);

    const bool eof = position > n;
    const bool lexer = what.find("- invalid ") != std::string_view::npos;
    const bool in_string = lexer && what.find("invalid string") != std::string_view::npos;
    const bool in_number = lexer && what.find("invalid number") != std::string_view::npos;
    const auto at_eof = [&](const char* message) { return error_at(message, text_, n); };

    if (stack_.empty() && root_started_) {
      // Something after the one value.
      std::size_t root_start = 0;
      while (root_start < n && is_ws(text_[root_start])) ++root_start;
      std::size_t i = value_end(root_start);
      const bool after_zero = i > 0 && text_[i - 1] == '0' && i < n && text_[i] >= '0' && text_[i] <= '9';
      if (after_zero) return error_at("invalid number", text_, i + 1);
      while (i < n && is_ws(text_[i])) ++i;
      return error_at("trailing characters", text_, i + 1);
    }

    // Inside a string the opening quote may be the last byte before the end.
    const std::size_t start = in_string ? token_start(eof ? n + 1 : position, last_token, true)
                              : eof     ? n
                                        : token_start(position, last_token, false, in_number);
    const char c = start < n ? text_[start] : 0;
    const char before = previous_byte(start);
    const auto here = [&](const char* message) { return error_at(message, text_, start + 1); };
    const auto value_failure = [&]() {
      if (in_string && eof) return at_eof("EOF while parsing a string");
      if (eof) return at_eof("EOF while parsing a value");
      if (lexer) return token_failure(what, position, start);
      return here("expected value");
    };

    // A digit right after a leading zero: "01" is not a number.
    if (!eof && c >= '0' && c <= '9' && start > 0 && text_[start - 1] == '0') return here("invalid number");

    if (stack_.empty()) return value_failure();
    if (stack_.back()->is_array()) {
      if (before == '[') return eof && !in_string ? at_eof("EOF while parsing a list") : value_failure();
      if (before == ',') return c == ']' ? here("trailing comma") : value_failure();
      return eof ? at_eof("EOF while parsing a list") : here("expected `,` or `]`");
    }
    if (before == '{' || before == ',') {
      if (eof && !in_string)
        return at_eof(before == '{' ? "EOF while parsing an object" : "EOF while parsing a value");
      if (c == '}') return here("trailing comma");
      if (c == '"') return value_failure();
      return here("key must be a string");
    }
    if (before == ':') return value_failure();
    if (have_key_) return eof ? at_eof("EOF while parsing an object") : here("expected `:`");
    return eof ? at_eof("EOF while parsing an object") : here("expected `,` or `}`");
  }

  std::string_view text_;
  Value root_;
  bool root_started_ = false;
  std::vector<Value*> stack_;
  std::string key_;
  bool have_key_ = false;
  std::optional<ParseError> error_;
};

Value ordered_copy(const SortedValue& v) {
  if (v.is_object()) {
    Value out = Value::object();
    for (const auto& [k, child] : v.items()) out[k] = ordered_copy(child);
    return out;
  }
  if (v.is_array()) {
    Value out = Value::array();
    for (const auto& child : v) out.push_back(ordered_copy(child));
    return out;
  }
  // Scalars convert through their stored kind, so integers stay integers.
  switch (v.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(v.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value(v.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return Value(v.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return Value(v.get<double>());
    case nlohmann::json::value_t::string:
      return Value(v.get_ref<const std::string&>());
    default:
      return Value(nullptr);
  }
}

template <class J>
std::string dump_with(const J& v, int indent) {
  try {
    return v.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
  } catch (const std::exception&) {
    // With replacement on, nlohmann has nothing left to throw for; answer an
    // empty value rather than let an exception cross the module.
    return "null";
  }
}

}  // namespace

std::string ParseError::to_string() const {
  return fmt::format("{} at line {} column {}", message, line, column);
}

util::Result<Value, ParseError> parse(std::string_view text) {
  if (auto fast = FastReader(text).read()) return std::move(*fast);
  return detail::parse_by_events(text);
}

namespace detail {

util::Result<Value, ParseError> parse_by_events(std::string_view text) {
  // The underlying parser would skip a byte-order mark; it is not white space.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(error_at("expected value", text, 1));
  Builder builder(text);
  bool ok = false;
  try {
    ok = Value::sax_parse(text.begin(), text.end(), &builder, Value::input_format_t::json, true, false);
  } catch (const std::exception&) {
    ok = false;
  }
  // The underlying parser takes a NUL byte for the end of the input, so a
  // value it accepted may still have bytes after it. A NUL cannot sit inside
  // an accepted value (strings refuse raw control characters), so it is the
  // first byte after the value and its white space.
  if (const std::size_t nul = text.find('\0'); ok && nul != std::string_view::npos)
    return std::unexpected(error_at("trailing characters", text, nul + 1));
  return builder.finish(ok);
}

}  // namespace detail

util::Result<Value, std::string> parse_text(std::string_view text) {
  auto v = parse(text);
  if (!v) return std::unexpected(v.error().to_string());
  return std::move(*v);
}

const Value* member(const Value& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  const Value* found = nullptr;
  for (const auto& [k, child] : v.get_ref<const Value::object_t&>())
    if (k == key) found = &child;
  return found;
}

std::string dump(const Value& v) {
  std::string out;
  dump_to(out, v);
  return out;
}

std::string dump_pretty(const Value& v) { return dump_with(v, 2); }

std::string dump(const SortedValue& v) {
  std::string out;
  dump_to(out, v);
  return out;
}

std::string dump_pretty(const SortedValue& v) { return dump_with(v, 2); }
std::string dump_sorted(const Value& v) { return dump(sorted(v)); }

SortedValue sorted(const Value& v) {
  if (v.is_object()) {
    SortedValue out = SortedValue::object();
    for (const auto& [k, child] : v.items()) out[k] = sorted(child);
    return out;
  }
  if (v.is_array()) {
    SortedValue out = SortedValue::array();
    for (const auto& child : v) out.push_back(sorted(child));
    return out;
  }
  switch (v.type()) {
    case Value::value_t::boolean:
      return SortedValue(v.get<bool>());
    case Value::value_t::number_integer:
      return SortedValue(v.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return SortedValue(v.get<std::uint64_t>());
    case Value::value_t::number_float:
      return SortedValue(v.get<double>());
    case Value::value_t::string:
      return SortedValue(v.get_ref<const std::string&>());
    default:
      return SortedValue(nullptr);
  }
}

Value ordered(const SortedValue& v) { return ordered_copy(v); }

}  // namespace json
