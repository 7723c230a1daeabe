/*
 * Turns one request line into one reply line. Engine::handle parses the line and its envelope,
 * picks a branch by the method name, and a branch that takes parameters decodes them before doing
 * any work; encode_reply then wraps the result or the failure text with the request's id. The
 * engine's members outlive a request, so what personalModels keeps from one line is there for the
 * next, which is why training elsewhere has to be followed by forget.
 */
#include "engine.h"

#include <sys/utsname.h>

#include <charconv>
#include <expected>

#include "language.h"
#include "util/result.h"

namespace hourlark_ml {
namespace {

// Empty only fills the result type: with an error set, encode_reply writes "e" and never looks at
// a value.
std::string failure(std::int64_t id, const std::string& text) {
  return encode_reply(id, util::Result<Empty, std::string>(std::unexpect, text));
}

// The caller names Params. `method` must return a util::Result with a string error, from which
// encode_reply deduces its type; it does not run when decoding fails.
template <class Params, class Method>
std::string with_params(std::int64_t id, const json::Value& request, Method&& method) {
  auto params = read_params<Params>(request);
  if (!params) return failure(id, params.error());
  return encode_reply(id, method(*params));
}

}  // namespace

std::string major_minor(std::string_view release) {
  std::string_view rest = release;
  std::string out;
  for (int part = 0; part < 2; ++part) {
    unsigned long number = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (ec != std::errc()) break;
    // The dot waits for a parsed second number, so "6.x" gives "6" and not "6.".
    if (part > 0) out += '.';
    out += std::to_string(number);
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    if (rest.empty() || rest.front() != '.') break;
    rest.remove_prefix(1);
  }
  return out;
}

Engine::Engine() : Engine(std::make_unique<AbsentLanguageModel>()) {}

Engine::Engine(std::unique_ptr<LanguageModel> language_model) : languageModel(std::move(language_model)) {}

Engine::Engine(std::unique_ptr<LanguageModel> language_model, TrainElsewhere train)
    : languageModel(std::move(language_model)), trainElsewhere(std::move(train)) {}

CapabilitiesResult Engine::capabilities() {
  CapabilitiesResult r;
  r.llm = Language::availability(*languageModel);
  r.embed = true;
  r.embedDimension = Embedding::kDimension;
  r.embedRevision = Embedding::kRevision;
  r.personal = true;
  struct utsname system {};
  r.os = ::uname(&system) == 0 ? major_minor(system.release) : std::string();
  r.version = std::string(kProtocolVersion);
  return r;
}

std::string Engine::handle(std::string_view line) {
  auto request = json::parse_text(line);
  if (!request) return std::string(kMalformedReply);
  const auto envelope = json::decode<Envelope>(*request);
  if (!envelope) return std::string(kMalformedReply);
  const std::int64_t id = envelope->id;
  const std::string& m = envelope->m;

  if (m == "capabilities")
    return encode_reply(id, util::Result<CapabilitiesResult, std::string>(capabilities()));
  if (m == "embed") {
    return with_params<EmbedParams>(id, *request, [&](const EmbedParams& p) {
      return util::Result<EmbedResult, std::string>(embedding.embed(p.texts));
    });
  }
  if (m == "classify") {
    return with_params<ClassifyParams>(
        id, *request, [&](const ClassifyParams& p) { return Language::classify(p, *languageModel); });
  }
  // An empty std::function tests false, and the request then falls through to the next branch.
  if (m == "train" && trainElsewhere) {
    // Decoded here to learn `out` and to answer bad parameters without a handover; the other side
    // gets the original line.
    auto params = read_params<TrainParams>(*request);
    if (!params) return failure(id, params.error());
    auto reply = trainElsewhere(line);
    // Whatever the outcome, a model at that path may have been replaced.
    personalModels.forget(params->out);
    return reply ? *reply : failure(id, "training failed: " + reply.error());
  }
  if (m == "train") {
    return with_params<TrainParams>(id, *request,
                                    [&](const TrainParams& p) { return personalModels.train(p); });
  }
  if (m == "personal_predict") {
    return with_params<PredictParams>(id, *request,
                                      [&](const PredictParams& p) { return personalModels.predict(p); });
  }
  if (m == "ping") return encode_reply(id, util::Result<Empty, std::string>(Empty{}));
  return failure(id, "unknown method " + m);
}

}  // namespace hourlark_ml
