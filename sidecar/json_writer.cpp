/*
 * Builds JSON text by appending to one string. Each value and each key first passes through
 * before_value, which decides on the comma from a stack with one flag per open container and from
 * whether a key was just written. Callers must close what they open, in order, and check ok()
 * before using the text.
 */
#include "json_writer.h"

#include <fmt/format.h>

#include <cmath>

#include "util/unicode.h"

namespace hourlark_ml {
namespace {

// Adds ".0" to an integral-looking number so that every reader takes it as
// floating point, as the protocol's number type asks.
void append_number_text(std::string& out, std::string text) {
  // 1.0 is formatted as "1" and becomes "1.0"; "1e+300" already has an exponent and stays. Only
  // finite values get here, so "inf" and "nan" need no case.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  out += text;
}

void append_escaped(std::string& out, std::string_view valid) {
  out += '"';
  for (char c : valid) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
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
      default:
        // The cast keeps the bytes of multi-byte characters, negative where char is signed, out of
        // this branch.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

// For {"id":3,"r":{}} the key "id" finds the flag true and clears it, the 3 only resets
// after_key_, and the key "r" then gets the comma. A top-level value finds no flag at all.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::begin_object() {
  // Runs before the push, because the new object is itself an element of the container around it.
  before_value();
  out_ += '{';
  first_.push_back(true);
}

void JsonWriter::end_object() {
  out_ += '}';
  first_.pop_back();
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  first_.push_back(true);
}

void JsonWriter::end_array() {
  out_ += ']';
  first_.pop_back();
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_escaped(out_, util::make_valid_utf8(name));
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_escaped(out_, util::make_valid_utf8(text));
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  out_ += fmt::format("{}", value);
}

void JsonWriter::number(double value) {
  before_value();
  if (!std::isfinite(value)) {
    ok_ = false;
    return;
  }
  append_number_text(out_, fmt::format("{}", value));
}

void JsonWriter::float32(float value) {
  before_value();
  if (!std::isfinite(value)) {
    ok_ = false;
    return;
  }
  // Formatting the float itself keeps 0.1f as "0.1"; widened to double it would gain digits.
  append_number_text(out_, fmt::format("{}", value));
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

}  // namespace hourlark_ml
