// The sidecar's JSON writer: compact output, the solidus escaped as "\/",
// invalid UTF-8 replaced, and non-finite numbers refused (the writer is then
// failed and its text must not be sent). One writer builds one reply; not
// shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hourlark_ml {

class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // A member name; the next value written is its value.
  void key(std::string_view name);

  void string(std::string_view text);
  void integer(std::int64_t value);
  // A 64-bit number, written so that it reads back as the same value; NaN
  // and the infinities fail the writer.
  void number(double value);
  // A 32-bit number, written in the shortest form that reads back as the
  // same 32-bit value; NaN and the infinities fail the writer.
  void float32(float value);
  void boolean(bool value);
  void null();

  // False once a value could not be written.
  bool ok() const { return ok_; }
  const std::string& text() const { return out_; }

 private:
  void before_value();

  std::string out_;
  // One entry per open object or array: true until its first element.
  std::vector<bool> first_;
  bool after_key_ = false;
  bool ok_ = true;
};

}  // namespace hourlark_ml
