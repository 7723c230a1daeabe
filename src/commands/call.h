// One call of a web-interface command as the dispatcher hands it to the
// command's wrapper: the name, the payload (a JSON value or raw bytes), the
// program it runs against, and the argument readers with the texts the web
// interface shows ("invalid args `id` for command `start_timer`: command
// start_timer missing required key id"). A Call lives for one command; any
// thread (the asynchronous commands decode on a runtime thread).
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "activity/clock.h"
#include "app/app.h"
#include "util/json_decode.h"
#include "util/result.h"

namespace lib {
class Desktop;
}

namespace commands {

// The clock of the commands: milliseconds since the epoch, never negative.
inline std::int64_t now() { return std::max<std::int64_t>(0, activity::now_ms()); }

using Bytes = std::vector<std::uint8_t>;

// What the page sent: a JSON value (normally an object of named arguments)
// or raw bytes (the logo file of set_invoice_logo).
using Payload = std::variant<json::Value, Bytes>;

// A command's successful answer: JSON text, or raw bytes that the page
// receives as an ArrayBuffer.
struct Response {
  bool raw = false;
  std::string body;

  static Response json(const json::Value& v) { return Response{false, json::dump(v)}; }
  static Response json_text(std::string text) { return Response{false, std::move(text)}; }
  static Response null() { return Response{false, "null"}; }
  static Response bytes(const Bytes& b) { return Response{true, std::string(b.begin(), b.end())}; }
};

// The answer or the one error text the page's promise rejects with.
using Answer = util::Result<Response, std::string>;

// Turns a body's result (a JSON value or its error text) into an answer.
template <class J>
Answer answer(const util::Result<J, std::string>& r) {
  if (!r) return std::unexpected(r.error());
  return Response::json(*r);
}

// What every command may reach: the running program and, in the desktop
// program, its platform services (none in tests and headless).
struct Env {
  lib::AppHandle app;
  lib::Desktop* desktop = nullptr;
};

// Thrown by a decode-only Call when the wrapper first reaches for the
// program: by then every argument has been read. Deliberately not a
// std::exception, so that nothing on the way mistakes it for a failure.
struct ArgumentsRead {};

class Call {
 public:
  Call(std::string_view name, const Payload& payload, const Env& env)
      : name_(name), payload_(payload), env_(env) {}

  // A call that only reads the arguments. Every wrapper decodes all of its
  // arguments before it first reaches the program through env(), app() or
  // state() (a failed argument must leave everything untouched), so that
  // first reach throws ArgumentsRead instead: the command's work never runs.
  struct DecodeOnly {};
  Call(std::string_view name, const Payload& payload, const Env& env, DecodeOnly)
      : name_(name), payload_(payload), env_(env), decode_only_(true) {}

  std::string_view name() const { return name_; }
  const Payload& payload() const { return payload_; }
  const Env& env() const {
    if (decode_only_) throw ArgumentsRead{};
    return env_;
  }
  lib::App& app() const { return *env().app; }
  AppState& state() const { return env().app->state(); }

  // A required argument: absent (or a payload that is not an object) fails
  // with "command {name} missing required key {key}".
  template <class T>
  util::Result<T, std::string> arg(std::string_view key) const {
    auto value = find(key);
    if (!value) return std::unexpected(std::move(value).error());
    if (*value == nullptr)
      return std::unexpected(invalid(key, fmt::format("command {} missing required key {}", name_, key)));
    auto decoded = json::decode<T>(**value);
    if (!decoded) return std::unexpected(invalid(key, decoded.error()));
    return std::move(*decoded);
  }

  // An optional argument: absent and null are both "not given".
  template <class T>
  util::Result<std::optional<T>, std::string> optional_arg(std::string_view key) const {
    auto value = find(key);
    if (!value) return std::unexpected(std::move(value).error());
    if (*value == nullptr || (*value)->is_null()) return std::optional<T>();
    auto decoded = json::decode<T>(**value);
    if (!decoded) return std::unexpected(invalid(key, decoded.error()));
    return std::optional<T>(std::move(*decoded));
  }

  // "invalid args `{key}` for command `{name}`: {reason}".
  std::string invalid(std::string_view key, std::string_view reason) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, name_, reason);
  }

 private:
  // The argument's value, nullptr when absent, or the bytes-payload error.
  util::Result<const json::Value*, std::string> find(std::string_view key) const {
    if (std::holds_alternative<Bytes>(payload_))
      return std::unexpected(invalid(
          key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                           name_, key)));
    return json::member(std::get<json::Value>(payload_), key);
  }

  std::string_view name_;
  const Payload& payload_;
  const Env& env_;
  bool decode_only_ = false;
};

}  // namespace commands
