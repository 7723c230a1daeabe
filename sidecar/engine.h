// The sidecar's per-process state and the one entry for a request line:
// Engine::handle turns the bytes of one request line into the bytes of one
// reply, never failing (every failure is inside the reply). Not safe to call
// concurrently; the request loop calls it one line at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "embedding.h"
#include "language_model.h"
#include "personal_models.h"
#include "protocol.h"
#include "util/result.h"

namespace hourlark_ml {

// The protocol version, reported by "capabilities" and by --version.
inline constexpr const char* kProtocolVersion = "1";

// The two fixed replies that cannot name their request.
inline constexpr std::string_view kMalformedReply = R"({"id":-1,"e":"malformed request"})";
inline constexpr std::string_view kEncodeFailedReply = R"({"id":-1,"e":"encode failed"})";

// The reply to request `id`: its result as "r" or its failure as "e"; the
// fixed "encode failed" reply when the result holds a value JSON cannot.
template <class Result>
std::string encode_reply(std::int64_t id, const util::Result<Result, std::string>& outcome) {
  JsonWriter w;
  w.begin_object();
  w.key("id");
  w.integer(id);
  if (outcome) {
    w.key("r");
    write_json(w, *outcome);
  } else {
    w.key("e");
    w.string(outcome.error());
  }
  w.end_object();
  return w.ok() ? w.text() : std::string(kEncodeFailedReply);
}

// Carries out a whole "train" request line elsewhere and answers its reply
// line, or why there is none.
using TrainElsewhere = std::function<util::Result<std::string, std::string>(std::string_view line)>;

class Engine {
 public:
  // With the platform's language model, which on this platform is absent.
  Engine();
  explicit Engine(std::unique_ptr<LanguageModel> language_model);
  // Trains through `train` (a short-lived process, see child_process.h)
  // instead of in this process.
  Engine(std::unique_ptr<LanguageModel> language_model, TrainElsewhere train);

  // One reply object, without a line feed, for one request line without its
  // line feed.
  std::string handle(std::string_view line);

  CapabilitiesResult capabilities();

 private:
  std::unique_ptr<LanguageModel> languageModel;
  TrainElsewhere trainElsewhere;
  Embedding embedding;
  PersonalModels personalModels;
};

// "major.minor" of a kernel or system release text ("6.1.0-18-amd64" gives
// "6.1"); the text up to the first character that is not a digit or a dot
// when it has fewer parts.
std::string major_minor(std::string_view release);

}  // namespace hourlark_ml
