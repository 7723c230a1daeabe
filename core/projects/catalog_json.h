// JSON forms of the catalog records, keys in declared order with null for
// every absent optional, as the commands and the socket reply with them; and
// the readers of the six create and patch payloads, so that
// json::decode<projects::NewProject>(value) works wherever this is included.
// Pure functions; any thread.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "projects/catalog.h"
#include "util/json_decode.h"
#include "util/result.h"

namespace commands {

nlohmann::ordered_json serialize_category(const projects::Category& c);
nlohmann::ordered_json serialize_project(const projects::Project& p);
nlohmann::ordered_json serialize_client(const projects::Client& c);

// A store result turned into a command reply: the record's JSON, or the
// store's error text unchanged.
using Reply = util::Result<nlohmann::ordered_json, std::string>;
Reply respond_category(const util::Result<projects::Category, std::string>& r);
Reply respond_project(const util::Result<projects::Project, std::string>& r);
Reply respond_client(const util::Result<projects::Client, std::string>& r);

}  // namespace commands

// Payload readers: an object (unknown keys ignored) or an array of the values
// in field order. Null is "not given", except in the patch keys where null
// clears the field.
namespace json {

template <>
struct Decoder<projects::NewCategory> {
  static Result<projects::NewCategory> decode(const Value& v);
};
template <>
struct Decoder<projects::UpdateCategory> {
  static Result<projects::UpdateCategory> decode(const Value& v);
};
template <>
struct Decoder<projects::NewProject> {
  static Result<projects::NewProject> decode(const Value& v);
};
template <>
struct Decoder<projects::UpdateProject> {
  static Result<projects::UpdateProject> decode(const Value& v);
};
template <>
struct Decoder<projects::NewClient> {
  static Result<projects::NewClient> decode(const Value& v);
};
template <>
struct Decoder<projects::UpdateClient> {
  static Result<projects::UpdateClient> decode(const Value& v);
};

}  // namespace json
