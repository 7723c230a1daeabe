// Shared by the fuzz targets: a failed check stops the run at once (libFuzzer
// reports it with the input), and a private scratch folder per process for
// targets that read files.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline void require(bool ok) {
  if (!ok) __builtin_trap();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own, made once; the fuzz run's files live and
// die there.
inline const std::string& scratch_dir() {
  // Never destroyed, so the exit handler below can still read it.
  static const std::string& dir = *[] {
    std::string pattern = "/tmp/hourlark-fuzz-XXXXXX";
    require(mkdtemp(pattern.data()) != nullptr);
    return new std::string(pattern);
  }();
  // libFuzzer ends the run through exit(), so the folder goes with it.
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code ignored;
                                        std::filesystem::remove_all(scratch_dir(), ignored);
                                      }) == 0;
  (void)removed_at_exit;
  return dir;
}

// The input cut at NUL bytes: how several texts (arguments, a key and a
// value) travel in one fuzz input.
inline std::vector<std::string> split_at_nul(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\0', start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace fuzz
