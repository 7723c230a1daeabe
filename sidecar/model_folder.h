// A personal model on disk: a folder holding a marker file that names it as
// ours and the classifier's bytes. Writing, recognising, loading and putting
// a built folder in place of an old one. The sidecar never deletes or
// replaces a folder it does not recognise as its own. Called only from the
// request loop.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "text_classifier.h"
#include "util/result.h"

namespace hourlark_ml {

// Creates `folder` (which must not exist) holding `model`.
util::Result<void, std::string> write_model_folder(const std::filesystem::path& folder,
                                                   const TextClassifier& model);

// True when `path` is a real folder (not a link) with our marker inside.
bool is_model_folder(const std::filesystem::path& path);

util::Result<TextClassifier, std::string> load_model_folder(const std::filesystem::path& folder);

// Puts the model folder `built` at `out` (absolute, its parent existing):
// moved, or copied when it lies on another file system, into a folder
// beside `out`, then swapped in with one rename. Whatever is at `out` must be
// one of our model folders; it stays intact when anything fails and is
// removed once the new one is in place. `built` is gone on success.
util::Result<void, std::string> place_model_folder(const std::filesystem::path& built,
                                                   const std::filesystem::path& out);

// A new random UUID in upper-case hyphenated form.
std::string random_uuid_text();

// The whole file as bytes.
util::Result<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace hourlark_ml
