// Writing a whole file so that a reader sees either the old contents or the
// new, never a part: the bytes go to a private temporary file beside the
// target, which is flushed and renamed over it. Any thread; each call owns
// the descriptors it opens.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace util {

// Replaces the file at `path` with `bytes` (mode 0600). A symbolic link is
// followed, so the file it names is replaced and the link stays. A target
// that exists and is no regular file (a terminal, a pipe, /dev/null) is
// written in place, as there is no file to keep. On failure the old file is
// untouched, no temporary file is left, and the error is the system's text,
// "{description} (os error {n})".
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                                     std::string_view bytes);

}  // namespace util
