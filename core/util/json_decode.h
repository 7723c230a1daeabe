// Typed decoding of JSON values into records, with the failure texts that the
// web interface and the settings show: "missing field `x`", "duplicate field
// `x`", "unknown field `x`, expected `a` or `b`", "invalid type: integer `5`,
// expected a string", "invalid value: integer `300`, expected u8", "unknown
// variant `x`, expected one of `a`, `b`, `c`", "invalid length 2, expected
// struct X with 3 elements". Pure functions, safe on any thread.
//
// A record decoder reads like its table of fields:
//
//   json::Result<DaySchedule> DaySchedule::from_value(const json::Value& v) {
//     DaySchedule d;
//     TRY(json::Record("struct DaySchedule")
//             .required("enabled", d.enabled)
//             .required("start", d.start)
//             .required("end", d.end)
//             .read(v));
//     return d;
//   }
//
// `json::decode<T>(v)` then reads a T anywhere: as a field, in a list, in an
// optional. It knows bool, std::string, the integer widths, double,
// std::optional<T> (null is "not given"), std::vector<T>, json::Value (any
// value), json::Patch<T> (absent, null or a value), enumerations that have a
// `json_variants` table, and every class with a static `from_value`.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/json_reader.h"
#include "util/result.h"

namespace json {

template <class T>
using Result = util::Result<T, std::string>;

// ---- failure texts ---------------------------------------------------------

// How a value is named in "invalid type" and "invalid value": "null",
// "boolean `true`", "integer `5`", "floating point `95.0`", "string \"a\"",
// "sequence", "map".
std::string describe(const Value& v);
// A float as it appears in a description: the shortest digits that read back,
// never an exponent, and ".0" after a whole number (95.0, 1700000000000.0).
std::string format_float(double d);
// The names in backquotes: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);

std::string invalid_type(const Value& v, std::string_view expected);
std::string invalid_value(const Value& v, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
// "unknown field `x`, expected ..." or, with no fields, "unknown field `x`,
// there are no fields".
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
// "unknown variant `x`, expected ..." or "unknown variant `x`, there are no
// variants".
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);

// ---- scalars ---------------------------------------------------------------

Result<bool> read_bool(const Value& v);
Result<std::string> read_string(const Value& v);
// Any number, integers included ("f64").
Result<double> read_f64(const Value& v);
// A JSON integer that fits [min, max]; `name` is the width's name ("u8", "i64").
Result<std::uint64_t> read_unsigned(const Value& v, std::uint64_t max, std::string_view name);
Result<std::int64_t> read_signed(const Value& v, std::int64_t min, std::int64_t max, std::string_view name);

template <class I>
constexpr std::string_view int_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

// ---- enumerations ----------------------------------------------------------

// One word of an enumeration. A `read_only` word is accepted when reading but
// never written (an old spelling of another value).
template <class E>
struct Variant {
  std::string_view word;
  E value;
  bool read_only = false;
};

// Reads an enumeration word: a string that is one of `words`, or an object
// whose only key is one of them with the value null. Answers the word's index.
Result<std::size_t> read_variant(const Value& v, std::span<const std::string_view> words);

template <class E, std::size_t N>
Result<E> read_enum(const Value& v, const std::array<Variant<E>, N>& table) {
  std::array<std::string_view, N> words{};
  for (std::size_t i = 0; i < N; ++i) words[i] = table[i].word;
  auto index = read_variant(v, words);
  if (!index) return std::unexpected(std::move(index).error());
  return table[*index].value;
}

// The word written for `e`: the first word of its value that is not read-only.
template <class E, std::size_t N>
constexpr std::string_view enum_word(E e, const std::array<Variant<E>, N>& table) {
  for (const auto& v : table)
    if (v.value == e && !v.read_only) return v.word;
  return {};
}

// An enumeration takes part in `decode` when a function `json_variants(E)`,
// found by argument-dependent lookup, returns its table.
template <class E>
concept HasVariants = std::is_enum_v<E> && requires(E e) {
  json_variants(e);
};

// ---- three-state fields ----------------------------------------------------

// A patch field: left out, given as null, or given a value. Several patches
// treat the three differently (null clears, absent keeps).
template <class T>
struct Patch {
  enum class State { Absent, Null, Value };
  State state = State::Absent;
  T value{};

  static Patch null() { return Patch{State::Null, T{}}; }
  static Patch of(T v) { return Patch{State::Value, std::move(v)}; }
  bool given() const { return state != State::Absent; }
  bool is_null() const { return state == State::Null; }
  bool has_value() const { return state == State::Value; }
  // The value when given, nothing for null or absent.
  std::optional<T> as_optional() const { return has_value() ? std::optional<T>(value) : std::nullopt; }
  bool operator==(const Patch&) const = default;
};

// ---- decode<T> -------------------------------------------------------------

template <class T>
struct Decoder;

template <class T>
Result<T> decode(const Value& v) {
  return Decoder<T>::decode(v);
}

template <class T>
concept HasFromValue = requires(const Value& v) {
  { T::from_value(v) } -> std::same_as<Result<T>>;
};

template <>
struct Decoder<bool> {
  static Result<bool> decode(const Value& v) { return read_bool(v); }
};

template <>
struct Decoder<std::string> {
  static Result<std::string> decode(const Value& v) { return read_string(v); }
};

template <>
struct Decoder<double> {
  static Result<double> decode(const Value& v) { return read_f64(v); }
};

template <>
struct Decoder<Value> {
  static Result<Value> decode(const Value& v) { return v; }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Decoder<I> {
  static Result<I> decode(const Value& v) {
    if constexpr (std::is_signed_v<I>) {
      auto r = read_signed(v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), int_name<I>());
      if (!r) return std::unexpected(std::move(r).error());
      return static_cast<I>(*r);
    } else {
      auto r = read_unsigned(v, std::numeric_limits<I>::max(), int_name<I>());
      if (!r) return std::unexpected(std::move(r).error());
      return static_cast<I>(*r);
    }
  }
};

template <class T>
struct Decoder<std::optional<T>> {
  static Result<std::optional<T>> decode(const Value& v) {
    if (v.is_null()) return std::optional<T>();
    auto r = Decoder<T>::decode(v);
    if (!r) return std::unexpected(std::move(r).error());
    return std::optional<T>(std::move(*r));
  }
};

template <class T>
struct Decoder<Patch<T>> {
  static Result<Patch<T>> decode(const Value& v) {
    if (v.is_null()) return Patch<T>::null();
    auto r = Decoder<T>::decode(v);
    if (!r) return std::unexpected(std::move(r).error());
    return Patch<T>::of(std::move(*r));
  }
};

// A list: a JSON array whose elements each decode as T.
template <class T>
struct Decoder<std::vector<T>> {
  static Result<std::vector<T>> decode(const Value& v) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto r = Decoder<T>::decode(e);
      if (!r) return std::unexpected(std::move(r).error());
      out.push_back(std::move(*r));
    }
    return out;
  }
};

template <HasVariants E>
struct Decoder<E> {
  static Result<E> decode(const Value& v) { return read_enum(v, json_variants(E{})); }
};

template <HasFromValue T>
struct Decoder<T> {
  static Result<T> decode(const Value& v) { return T::from_value(v); }
};

// ---- records ---------------------------------------------------------------

// Reads one record from a JSON object (members in document order) or from a
// JSON array (values in field order). The fields are declared in order, each
// writing into a destination that the caller owns and has filled with its
// default.
//
// Object: a known key is decoded when it is met; a known key met a second time
// fails with "duplicate field"; unknown keys are skipped (or refused after
// `deny_unknown_fields`); after the last member the first required field not
// given, in declaration order, fails with "missing field".
// Array: value i goes to field i; when the array ends early, a required or
// optional field fails with "invalid length n, expected struct X with N
// elements" and defaulted fields keep their defaults; extra values fail with
// "invalid length n, expected fewer elements in array".
// Anything else fails with "invalid type: ..., expected struct X".
class Record {
 public:
  // `expecting` names the record in failures: "struct DaySchedule".
  explicit Record(std::string expecting) : expecting_(std::move(expecting)) {}

  // Must be given, in an object and in an array.
  template <class T>
  Record& required(std::string_view key, T& dest) {
    return add(key, Mode::Required, dest);
  }
  // May be left out of an object (dest stays empty); in an array its position
  // must still be there.
  template <class T>
  Record& optional(std::string_view key, std::optional<T>& dest) {
    return add(key, Mode::Optional, dest);
  }
  // May be left out of an object and off the end of an array; dest keeps its
  // default.
  template <class T>
  Record& defaulted(std::string_view key, T& dest) {
    return add(key, Mode::Defaulted, dest);
  }
  // A field with a decoder of its own (a rule beyond its type).
  template <class T, class F>
  Record& custom(std::string_view key, bool must_be_given, T& dest, F decoder) {
    fields_.push_back(Field{key, must_be_given ? Mode::Required : Mode::Defaulted,
                            [&dest, decoder](const Value& v) -> std::optional<std::string> {
                              Result<T> r = decoder(v);
                              if (!r) return std::move(r).error();
                              dest = std::move(*r);
                              return std::nullopt;
                            }});
    return *this;
  }
  // Keys that are not fields fail with "unknown field" instead of being
  // skipped.
  Record& deny_unknown_fields() {
    deny_unknown_ = true;
    return *this;
  }
  // Only an object is accepted; an array is the wrong type.
  Record& objects_only() {
    objects_only_ = true;
    return *this;
  }

  Result<void> read(const Value& v) const;

  // The position of `key` among the fields, if it is one.
  std::optional<std::size_t> lookup(std::string_view key) const;

 private:
  enum class Mode { Required, Optional, Defaulted };
  struct Field {
    std::string_view key;
    Mode mode;
    std::function<std::optional<std::string>(const Value&)> decode;
  };

  template <class T>
  Record& add(std::string_view key, Mode mode, T& dest) {
    fields_.push_back(Field{key, mode, [&dest](const Value& v) -> std::optional<std::string> {
                              Result<T> r = Decoder<T>::decode(v);
                              if (!r) return std::move(r).error();
                              dest = std::move(*r);
                              return std::nullopt;
                            }});
    return *this;
  }

  Result<void> read_object(const Value& v) const;
  Result<void> read_array(const Value& v) const;

  std::string expecting_;
  std::vector<Field> fields_;
  bool deny_unknown_ = false;
  bool objects_only_ = false;
};

// Reads JSON text as a T. A text that is not JSON fails with the reader's
// text and position; a value that does not decode with the decoder's text.
template <class T>
Result<T> from_text(std::string_view text) {
  auto v = parse_text(text);
  if (!v) return std::unexpected(std::move(v).error());
  return decode<T>(*v);
}

}  // namespace json
