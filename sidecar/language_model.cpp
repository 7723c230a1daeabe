/*
 * Looks up one property of a generated answer, and refuses every request where the platform has no
 * model.
 */
#include "language_model.h"

namespace hourlark_ml {

util::Result<std::string, std::string> GeneratedContent::value(const std::string& property) const {
  const auto it = properties.find(property);
  if (it == properties.end()) {
    // The property is named in the error because classify passes this text on as its own failure.
    return std::unexpected("the answer has no text property \"" + property + "\"");
  }
  return it->second;
}

std::string AbsentLanguageModel::availability() { return availability_word::kUnsupportedOS; }

util::Result<GeneratedContent, std::string> AbsentLanguageModel::respond(const std::string&,
                                                                         const std::string&,
                                                                         const GenerationSchema&, bool,
                                                                         const GenerationOptions&) {
  // Ends in the same word that availability() gives.
  return std::unexpected(std::string("model unavailable: ") + availability_word::kUnsupportedOS);
}

}  // namespace hourlark_ml
