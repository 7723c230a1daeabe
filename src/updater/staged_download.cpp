/*
 * Writes a download to an unnamed temporary file and maps it back into memory for reading. create
 * opens the file, append adds pieces at its end, and bytes maps everything written so far. The
 * mapping is made on demand and dropped by the next append, so a view from bytes must not be used
 * after that.
 */
#include "updater/staged_download.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fmt/format.h>

#include "util/files.h"
#include "util/os_error.h"

namespace updater {

util::Result<StagedDownload, std::string> StagedDownload::create(const std::filesystem::path& folder) {
  // mkostemp replaces the X's in this string, so it must be writable; afterwards it holds the real
  // name that unlink needs.
  std::string pattern = (folder / ".hourlark-download-XXXXXX").string();
  util::Fd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd)
    return std::unexpected(
        fmt::format("could not stage the download in {}: {}", folder.string(), util::os_error_text(errno)));
  // Unnamed from here on: the file goes away with its descriptor.
  ::unlink(pattern.c_str());
  return StagedDownload(std::move(fd));
}

StagedDownload::StagedDownload(StagedDownload&& o) noexcept
    : fd_(std::move(o.fd_)),
      size_(o.size_),
      map_(std::exchange(o.map_, nullptr)),
      map_size_(std::exchange(o.map_size_, 0)) {}

StagedDownload::~StagedDownload() { unmap(); }

void StagedDownload::unmap() {
  if (map_ != nullptr) ::munmap(map_, map_size_);
  map_ = nullptr;
  map_size_ = 0;
}

util::Result<void, std::string> StagedDownload::append(std::string_view piece) {
  // A mapping keeps the length it was made with, so it is dropped here and the next call to bytes
  // covers the new piece.
  unmap();
  if (auto written = util::write_all(fd_.get(), piece); !written)
    return std::unexpected("could not stage the download: " + util::os_error_text(written.error()));
  size_ += piece.size();
  return {};
}

util::Result<std::string_view, std::string> StagedDownload::bytes() {
  // mmap refuses a length of zero, so an empty download is answered without it.
  if (size_ == 0) return std::string_view();
  if (map_ == nullptr) {
    void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_.get(), 0);
    if (at == MAP_FAILED)
      return std::unexpected("could not read the staged download: " + util::os_error_text(errno));
    map_ = at;
    map_size_ = size_;
  }
  return std::string_view(static_cast<const char*>(map_), map_size_);
}

}  // namespace updater
