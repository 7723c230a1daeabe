#include "util/large_buffer.h"

#include <sys/mman.h>

namespace util {

void prefer_huge_pages(void* data, std::size_t n) {
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  const auto begin = (from + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const auto end = (from + n) & ~(kHugePageBytes - 1);
  // Only advice: where it is refused, the pages are simply small ones.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void reserve_large(std::string& text, std::size_t n) {
  constexpr std::size_t kWorthIt = std::size_t{4} << 20;
  if (n <= text.capacity()) return;
  text.reserve(n);
  if (n >= kWorthIt) prefer_huge_pages(text.data() + text.size(), text.capacity() - text.size());
}

}  // namespace util
