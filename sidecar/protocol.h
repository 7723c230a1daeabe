// The records of the sidecar's JSON-lines protocol: the envelope, the
// parameters each method reads (decoded strictly: a repeated member, a
// missing one or one of the wrong type fails; unknown members are ignored)
// and the results it answers with their writers. Member names are the JSON
// keys. Plain values; safe on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json_writer.h"
#include "util/json_decode.h"

namespace hourlark_ml {

// The part of a request line that every method reads.
struct Envelope {
  std::int64_t id = 0;
  std::string m;

  static json::Result<Envelope> from_value(const json::Value& v);
};

// Reads the required member "p" of a request line as a method's parameters.
template <class Params>
json::Result<Params> read_params(const json::Value& request) {
  Params params;
  auto read = json::Record("struct WithParams").objects_only().required("p", params).read(request);
  if (!read) return std::unexpected(std::move(read).error());
  return params;
}

struct CapabilitiesResult {
  std::string llm;
  bool embed = false;
  std::int64_t embedDimension = 0;
  std::int64_t embedRevision = 0;
  bool personal = true;
  std::string os;
  std::string version;
};

struct EmbedParams {
  static json::Result<EmbedParams> from_value(const json::Value& v);

  std::vector<std::string> texts;
};

struct EmbedResult {
  std::vector<std::optional<std::vector<float>>> vectors;
  std::int64_t dimension = 0;
};

struct Choice {
  static json::Result<Choice> from_value(const json::Value& v);

  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> hint;
};

struct Example {
  static json::Result<Example> from_value(const json::Value& v);

  std::string features;
  std::string category;
  std::optional<std::string> project;
};

struct ClassifyParams {
  static json::Result<ClassifyParams> from_value(const json::Value& v);

  std::string features;
  std::vector<Choice> categories;
  std::optional<std::vector<Choice>> projects;
  std::optional<std::vector<Example>> examples;
  std::optional<std::string> customInstructions;
  std::optional<std::int64_t> samples;
  std::optional<double> temperature;
};

struct ClassifyResult {
  std::map<std::string, std::int64_t> categoryVotes;
  std::optional<std::map<std::string, std::int64_t>> projectVotes;
  std::optional<std::string> description;
  std::int64_t samples = 0;
  std::int64_t latencyMs = 0;
};

struct TrainParams {
  static json::Result<TrainParams> from_value(const json::Value& v);

  std::string dataset;
  std::string out;
};

// One line of a training dataset file.
struct TrainRow {
  static json::Result<TrainRow> from_value(const json::Value& v);

  std::string text;
  std::string label;
  bool holdout = false;
};

struct TrainResult {
  std::string path;
  std::int64_t trainExamples = 0;
  std::int64_t holdoutExamples = 0;
  std::optional<double> holdoutAccuracy;
  std::vector<std::string> labels;
  std::int64_t trainMs = 0;
};

struct PredictParams {
  static json::Result<PredictParams> from_value(const json::Value& v);

  std::string model;
  std::vector<std::string> texts;
};

struct PredictResult {
  // Per text: labels with their probabilities, most probable first.
  std::vector<std::vector<std::pair<std::string, double>>> hypotheses;
};

// The result of "ping".
struct Empty {};

void write_json(JsonWriter& w, const CapabilitiesResult& r);
void write_json(JsonWriter& w, const EmbedResult& r);
void write_json(JsonWriter& w, const ClassifyResult& r);
void write_json(JsonWriter& w, const TrainResult& r);
void write_json(JsonWriter& w, const PredictResult& r);
void write_json(JsonWriter& w, const Empty& r);

}  // namespace hourlark_ml
