/*
 * Translates between JSON and the plain structs of the protocol. Each from_value names the
 * required and optional members of one incoming struct and lets json::Record fill it, while each
 * write_json streams one result through a JsonWriter in a fixed order of keys. The key texts are
 * the contract with the other side, so renaming one here changes the protocol.
 */
#include "protocol.h"

#include "util/try.h"

namespace hourlark_ml {
namespace {

// The map is sorted, so equal counts give the same text each time; an empty map gives an empty
// object.
void write_counts(JsonWriter& w, const std::map<std::string, std::int64_t>& counts) {
  w.begin_object();
  for (const auto& [key, count] : counts) {
    w.key(key);
    w.integer(count);
  }
  w.end_object();
}

}  // namespace

// The struct is filled in place, and a failed read leaves through TRY, so a half-filled one is not
// returned.
json::Result<Envelope> Envelope::from_value(const json::Value& v) {
  Envelope e;
  TRY(json::Record("struct Envelope").objects_only().required("id", e.id).required("m", e.m).read(v));
  return e;
}

json::Result<EmbedParams> EmbedParams::from_value(const json::Value& v) {
  EmbedParams p;
  TRY(json::Record("struct EmbedParams").objects_only().required("texts", p.texts).read(v));
  return p;
}

// Only the id and the name must be there; a choice without description or hint is still valid.
json::Result<Choice> Choice::from_value(const json::Value& v) {
  Choice c;
  TRY(json::Record("struct Choice")
          .objects_only()
          .required("id", c.id)
          .required("name", c.name)
          .optional("description", c.description)
          .optional("hint", c.hint)
          .read(v));
  return c;
}

json::Result<Example> Example::from_value(const json::Value& v) {
  Example e;
  TRY(json::Record("struct Example")
          .objects_only()
          .required("features", e.features)
          .required("category", e.category)
          .optional("project", e.project)
          .read(v));
  return e;
}

// A request with just features and categories is complete; the other five members may be missing.
json::Result<ClassifyParams> ClassifyParams::from_value(const json::Value& v) {
  ClassifyParams p;
  TRY(json::Record("struct ClassifyParams")
          .objects_only()
          .required("features", p.features)
          .required("categories", p.categories)
          .optional("projects", p.projects)
          .optional("examples", p.examples)
          .optional("customInstructions", p.customInstructions)
          .optional("samples", p.samples)
          .optional("temperature", p.temperature)
          .read(v));
  return p;
}

// Both paths are taken as plain text. An empty `out` passes here and is refused later by
// model_location.
json::Result<TrainParams> TrainParams::from_value(const json::Value& v) {
  TrainParams p;
  TRY(json::Record("struct TrainParams")
          .objects_only()
          .required("dataset", p.dataset)
          .required("out", p.out)
          .read(v));
  return p;
}

// `holdout` has no default: a row without it fails the whole dataset, so it cannot slip into
// training unnoticed. The number 0 is not taken for false.
json::Result<TrainRow> TrainRow::from_value(const json::Value& v) {
  TrainRow r;
  TRY(json::Record("struct TrainRow")
          .objects_only()
          .required("text", r.text)
          .required("label", r.label)
          .required("holdout", r.holdout)
          .read(v));
  return r;
}

// An empty list of texts needs no special case, as predict answers it with an empty list.
json::Result<PredictParams> PredictParams::from_value(const json::Value& v) {
  PredictParams p;
  TRY(json::Record("struct PredictParams")
          .objects_only()
          .required("model", p.model)
          .required("texts", p.texts)
          .read(v));
  return p;
}

void write_json(JsonWriter& w, const CapabilitiesResult& r) {
  w.begin_object();
  w.key("llm");
  w.string(r.llm);
  w.key("embed");
  w.boolean(r.embed);
  w.key("embedDimension");
  w.integer(r.embedDimension);
  w.key("embedRevision");
  w.integer(r.embedRevision);
  w.key("personal");
  w.boolean(r.personal);
  w.key("os");
  w.string(r.os);
  w.key("version");
  w.string(r.version);
  w.end_object();
}

void write_json(JsonWriter& w, const EmbedResult& r) {
  w.begin_object();
  w.key("vectors");
  w.begin_array();
  for (const auto& vector : r.vectors) {
    // A missing vector is written as null and not skipped, so later ones keep their index: with
    // the second missing, the array reads vector, null, vector.
    if (!vector) {
      w.null();
      continue;
    }
    w.begin_array();
    for (const float v : *vector) w.float32(v);
    w.end_array();
  }
  w.end_array();
  w.key("dimension");
  w.integer(r.dimension);
  w.end_object();
}

void write_json(JsonWriter& w, const ClassifyResult& r) {
  w.begin_object();
  w.key("categoryVotes");
  write_counts(w, r.categoryVotes);
  // Left out altogether when unset, while a map that is set but empty is still written as an empty
  // object.
  if (r.projectVotes) {
    w.key("projectVotes");
    write_counts(w, *r.projectVotes);
  }
  if (r.description) {
    w.key("description");
    w.string(*r.description);
  }
  w.key("samples");
  w.integer(r.samples);
  w.key("latencyMs");
  w.integer(r.latencyMs);
  w.end_object();
}

void write_json(JsonWriter& w, const TrainResult& r) {
  w.begin_object();
  w.key("path");
  w.string(r.path);
  w.key("trainExamples");
  w.integer(r.trainExamples);
  w.key("holdoutExamples");
  w.integer(r.holdoutExamples);
  // The key is absent when training had no held-out rows, so a reader must not expect it.
  if (r.holdoutAccuracy) {
    w.key("holdoutAccuracy");
    w.number(*r.holdoutAccuracy);
  }
  w.key("labels");
  w.begin_array();
  for (const auto& label : r.labels) w.string(label);
  w.end_array();
  w.key("trainMs");
  w.integer(r.trainMs);
  w.end_object();
}

void write_json(JsonWriter& w, const PredictResult& r) {
  w.begin_object();
  w.key("hypotheses");
  w.begin_array();
  for (const auto& labels : r.hypotheses) {
    // One object per text, in request order, with labels as keys, as in {"mail":0.75,"code":0.25}.
    // The members keep the order in which the model listed them.
    w.begin_object();
    for (const auto& [label, probability] : labels) {
      w.key(label);
      w.number(probability);
    }
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

// A result without content is still an object, not null.
void write_json(JsonWriter& w, const Empty&) {
  w.begin_object();
  w.end_object();
}

}  // namespace hourlark_ml
