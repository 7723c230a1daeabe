/*
 * Checks parsed JSON values against an expected shape and words each mismatch as an error text.
 * The read functions answer either the converted value or a text put together from describe and
 * the message builders. Record matches an object by key, or an array by position, against its
 * table of fields and hands each value to that field's decode callback. The first failure ends the
 * read, and callbacks that already ran are not undone.
 */
#include "util/json_decode.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace json {
namespace {

// A string as a quoted literal with backslash escapes for quotes, backslashes
// and control characters.
std::string quote_text(std::string_view s) {
  std::string out = "\"";
  // Read as unsigned so that UTF-8 bytes from 0x80 up are not taken for negative values below
  // 0x20; they pass through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// Chooses the wording for a refused integer. With the name "u8", -1 is an integer out of range and
// gives "invalid value", while 1.5 or a string gives "invalid type".
Result<std::uint64_t> invalid_int(const Value& v, std::string_view name) {
  if (v.is_number_integer()) return std::unexpected(invalid_value(v, name));
  return std::unexpected(invalid_type(v, name));
}

}  // namespace

std::string format_float(double d) {
  // Non-finite values have no exponent to split at, so they are answered before the digit work.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // Shortest round-trip digits, then spelt out without an exponent.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, ec == std::errc() ? end - buf : 0);
  std::string out;
  if (sci.starts_with('-')) {
    out += '-';
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  std::string digits;
  // Collects the digits without the point: 1.5e-07 leaves "15" with exponent -7.
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
  if (digits == "0") {
    out += "0.0";
    return out;
  }
  const int point = exp + 1;  // digits before the decimal point
  // Places the point by padding with zeros or splitting the digits. 1.5e-07 has point -6 and gives
  // 0.00000015; 1.5e+03 has point 4 and gives 1500.0; 1.25e+01 has point 2 and gives 12.5. Each
  // branch writes a decimal point, so a float never reads like an integer.
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, point) + "." + digits.substr(point);
  }
  return out;
}

// Scalars are shown with their value, but arrays and objects only by kind, which keeps a large
// document out of the error text.
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Value::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Value::value_t::number_float:
      return fmt::format("floating point `{}`", format_float(v.get<double>()));
    case Value::value_t::string:
      return "string " + quote_text(v.get_ref<const std::string&>());
    case Value::value_t::array:
      return "sequence";
    case Value::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

// Three names give "one of `a`, `b`, `c`". An empty list would end after "one of ", so
// unknown_field and unknown_variant handle that case before calling.
std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

std::string invalid_type(const Value& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}

std::string invalid_value(const Value& v, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(v), expected);
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", n, expected);
}

std::string missing_field(std::string_view field) { return fmt::format("missing field `{}`", field); }

std::string duplicate_field(std::string_view field) { return fmt::format("duplicate field `{}`", field); }

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
  if (expected.empty()) return fmt::format("unknown field `{}`, there are no fields", field);
  return fmt::format("unknown field `{}`, expected {}", field, one_of(expected));
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  if (expected.empty()) return fmt::format("unknown variant `{}`, there are no variants", variant);
  return fmt::format("unknown variant `{}`, expected {}", variant, one_of(expected));
}

Result<bool> read_bool(const Value& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

Result<std::string> read_string(const Value& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

// Integers are accepted too; those beyond 2^53 may be rounded by the conversion.
Result<double> read_f64(const Value& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
  return v.get<double>();
}

Result<std::uint64_t> read_unsigned(const Value& v, std::uint64_t max, std::string_view name) {
  if (v.is_number_unsigned()) {
    std::uint64_t u = v.get<std::uint64_t>();
    if (u <= max) return u;
    return std::unexpected(invalid_value(v, name));
  }
  // The sign is tested before the cast because -1 would turn into the largest 64-bit value and
  // pass when max is that large.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
    auto u = static_cast<std::uint64_t>(v.get<std::int64_t>());
    if (u <= max) return u;
  }
  return invalid_int(v, name);
}

// Expects max not to be negative and min not to be above zero: the unsigned branch compares with
// max alone.
Result<std::int64_t> read_signed(const Value& v, std::int64_t min, std::int64_t max, std::string_view name) {
  if (v.is_number_unsigned()) {
    std::uint64_t u = v.get<std::uint64_t>();
    // Compared while still unsigned; a value of 2^63 or more would turn negative if cast first.
    if (u <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(u);
    return std::unexpected(invalid_value(v, name));
  }
  if (v.is_number_integer()) {
    std::int64_t i = v.get<std::int64_t>();
    if (i >= min && i <= max) return i;
    return std::unexpected(invalid_value(v, name));
  }
  return std::unexpected(invalid_type(v, name));
}

// Answers the word's index in `words`. Both "word" and {"word": null} are accepted.
Result<std::size_t> read_variant(const Value& v, std::span<const std::string_view> words) {
  auto find = [&](const std::string& word) -> Result<std::size_t> {
    for (std::size_t i = 0; i < words.size(); ++i)
      if (words[i] == word) return i;
    return std::unexpected(unknown_variant(word, words));
  };
  if (v.is_string()) return find(v.get_ref<const std::string&>());
  if (v.is_object()) {
    if (v.size() != 1)
      return std::unexpected(std::string("invalid value: map, expected map with a single key"));
    const auto& [word, content] = *v.get_ref<const Value::object_t&>().begin();
    // The word is looked up before its content is checked, so an unknown word is reported even
    // when the content is wrong as well.
    auto index = find(word);
    if (!index) return index;
    if (!content.is_null()) return std::unexpected(invalid_type(content, "unit"));
    return index;
  }
  return std::unexpected(invalid_type(v, "string or map"));
}

std::optional<std::size_t> Record::lookup(std::string_view key) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].key == key) return i;
  return std::nullopt;
}

// With objects_only_ set, an array gets the same type error as a scalar.
Result<void> Record::read(const Value& v) const {
  if (v.is_object()) return read_object(v);
  if (v.is_array() && !objects_only_) return read_array(v);
  return std::unexpected(invalid_type(v, expecting_));
}

Result<void> Record::read_object(const Value& v) const {
  // Runs parallel to fields_, using the index that lookup answers.
  std::vector<bool> seen(fields_.size(), false);
  for (const auto& [key, value] : v.get_ref<const Value::object_t&>()) {
    auto index = lookup(key);
    if (!index) {
      // Unknown keys are skipped unless deny_unknown_ is set; then the error lists every key in
      // the table.
      if (!deny_unknown_) continue;
      std::vector<std::string_view> names;
      for (const auto& f : fields_) names.push_back(f.key);
      return std::unexpected(unknown_field(key, names));
    }
    if (seen[*index]) return std::unexpected(duplicate_field(key));
    seen[*index] = true;
    // decode answers a failure text, or nothing on success.
    if (auto failure = fields_[*index].decode(value)) return std::unexpected(std::move(*failure));
  }
  // Runs after all members are decoded, so a bad member is reported ahead of a missing one. An
  // absent field that is not Required passes without its decode being called.
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (!seen[i] && fields_[i].mode == Mode::Required) return std::unexpected(missing_field(fields_[i].key));
  return {};
}

Result<void> Record::read_array(const Value& v) const {
  const std::size_t given = v.size();
  // Element i belongs to field i, so the order of the table is part of the accepted format.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i >= given) {
      // Only Defaulted fields may be absent here, whereas read_object insists only on Required
      // ones. Two elements for three Required fields give "invalid length 2" and "with 3
      // elements".
      if (fields_[i].mode == Mode::Defaulted) continue;
      const std::size_t n = fields_.size();
      return std::unexpected(
          invalid_length(i, fmt::format("{} with {} element{}", expecting_, n, n == 1 ? "" : "s")));
    }
    if (auto failure = fields_[i].decode(v[i])) return std::unexpected(std::move(*failure));
  }
  // Surplus elements are noticed only after every field has been decoded, so a bad element is
  // reported first.
  if (given > fields_.size()) return std::unexpected(invalid_length(given, "fewer elements in array"));
  return {};
}

}  // namespace json
