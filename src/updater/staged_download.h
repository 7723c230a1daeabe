// A download kept on disk instead of in memory: an unnamed file in a staging
// folder (removed from the folder as soon as it is made, so nothing is left
// behind whatever happens) that the pieces are appended to as they arrive,
// then read back through a read-only mapping. An update archive may be
// hundreds of megabytes; in memory it would grow a buffer to twice that.
// One thread uses an object at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "util/fd.h"
#include "util/result.h"

namespace updater {

class StagedDownload {
 public:
  // A new, empty download in `folder`.
  static util::Result<StagedDownload, std::string> create(const std::filesystem::path& folder);

  StagedDownload(StagedDownload&& o) noexcept;
  StagedDownload& operator=(StagedDownload&&) = delete;
  ~StagedDownload();

  util::Result<void, std::string> append(std::string_view piece);
  std::uint64_t size() const { return size_; }

  // What arrived, mapped read-only; valid while this object lives and
  // nothing more is appended.
  util::Result<std::string_view, std::string> bytes();

 private:
  explicit StagedDownload(util::Fd fd) : fd_(std::move(fd)) {}
  void unmap();

  util::Fd fd_;
  std::uint64_t size_ = 0;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
};

}  // namespace updater
