// The data directory's `ml` folder: training files and personal model
// folders live there and nowhere else. Model folders are created and deleted
// only as direct children of it, whatever a stored path says. Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace ai {

// Creates the folder (mode 0700) and its parents.
util::Result<void, std::string> create_ml_dir(const std::filesystem::path& ml_dir);
// Creates or truncates a file of mode 0600 (never through a link) holding `text`.
util::Result<void, std::string> write_private_file(const std::filesystem::path& path, std::string_view text);
// True when `path` names a direct child of `ml_dir` (lexically, no "..").
bool is_model_path(const std::filesystem::path& ml_dir, const std::filesystem::path& path);
// Removes the model folder tree (a link itself, not its target). A path
// outside `ml_dir` is left alone and a missing one skipped; other failures
// print "could not delete model {}: {}".
void remove_model_folder(const std::filesystem::path& ml_dir, const std::string& path);

}  // namespace ai
