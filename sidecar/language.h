// The "classify" method: asks the language model (language_model.h) which
// of the user's categories, and optionally which project, a block of
// activity belongs to, drawing one to five answers and counting them as
// votes. Only counts: the desktop program decides what the votes mean.
// Used only from the request loop.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "language_model.h"
#include "protocol.h"
#include "util/result.h"

namespace hourlark_ml {

// A choice's name made unique within its list, and the client's id.
struct NamedChoice {
  std::string name;
  std::string id;
};

// Trims each name and numbers repeats: "Email", "Email (2)", "Email (3)".
std::vector<NamedChoice> uniqueNames(const std::vector<Choice>& choices);

namespace Language {

// The model's availability word, asked afresh.
std::string availability(LanguageModel& model);

util::Result<ClassifyResult, std::string> classify(const ClassifyParams& params, LanguageModel& model);

}  // namespace Language

// One "classify" request: builds the instructions, the prompt and the answer
// schema, then samples and counts.
class FoundationClassifier {
 public:
  FoundationClassifier(const ClassifyParams& params, LanguageModel& model);

  util::Result<ClassifyResult, std::string> run();

  std::string instructions() const;
  std::string prompt() const;
  GenerationSchema makeSchema() const;
  // The explanatory tail of a list line: ": " and the trimmed description and
  // hint, or nothing.
  static std::string detail(const Choice& choice);

 private:
  const ClassifyParams& params_;
  LanguageModel& model_;
  std::vector<NamedChoice> categories_;
  std::optional<std::vector<NamedChoice>> projects_;
};

}  // namespace hourlark_ml
