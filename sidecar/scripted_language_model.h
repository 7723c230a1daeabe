// Test support: a language model that reports a chosen availability and
// gives prepared answers in order, recording what it was asked. Tests only.
#pragma once

#include <deque>
#include <expected>
#include <string>
#include <vector>

#include "language_model.h"
#include "util/result.h"

namespace hourlark_ml {

// Answers and failures share one queue, so respond() gives them back in the order they were
// scripted, one per call.
class ScriptedLanguageModel final : public LanguageModel {
 public:
  // The arguments of one respond() call, held by value so that a test can inspect them after the
  // caller's own objects are gone.
  struct Call {
    std::string instructions;
    std::string prompt;
    GenerationSchema schema;
    bool includeSchemaInPrompt = false;
    GenerationOptions options;
  };

  explicit ScriptedLanguageModel(std::string availability = "available")
      : availability_(std::move(availability)) {}

  // Queues one answer with these text properties.
  ScriptedLanguageModel& answer(std::map<std::string, std::string> properties) {
    answers_.push_back(GeneratedContent{std::move(properties)});
    return *this;
  }
  // Queues an error in the place of an answer; returning the object lets a script be written as
  // one chain.
  ScriptedLanguageModel& fail(std::string error) {
    answers_.push_back(std::unexpected(std::move(error)));
    return *this;
  }

  std::string availability() override {
    ++availability_asks;
    return availability_;
  }

  util::Result<GeneratedContent, std::string> respond(const std::string& instructions,
                                                      const std::string& prompt,
                                                      const GenerationSchema& schema,
                                                      bool includeSchemaInPrompt,
                                                      const GenerationOptions& options) override {
    // Recorded before the queue is looked at, so a call beyond the end of the script still shows
    // up in `calls`.
    calls.push_back({instructions, prompt, schema, includeSchemaInPrompt, options});
    // Running out of answers is an ordinary error result; front() on an empty deque would be
    // undefined.
    if (answers_.empty()) return std::unexpected(std::string("no answer scripted"));
    // Moved out first, because pop_front() destroys the element.
    auto next = std::move(answers_.front());
    answers_.pop_front();
    return next;
  }

  std::vector<Call> calls;
  int availability_asks = 0;

 private:
  std::string availability_;
  std::deque<util::Result<GeneratedContent, std::string>> answers_;
};

}  // namespace hourlark_ml
