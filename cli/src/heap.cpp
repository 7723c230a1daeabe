#include "heap.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "util/large_buffer.h"

namespace kelo {

namespace {

constexpr std::uintptr_t kHugePage = util::kHugePageBytes;

std::uintptr_t huge_page_above(std::uintptr_t at) { return (at + kHugePage - 1) & ~(kHugePage - 1); }

// Held for the whole run; never touched.
void* volatile filler = nullptr;

}  // namespace

void prepare_heap() {
  // The largest threshold malloc allows; larger blocks are mapped on their own.
  constexpr std::size_t kHeap = std::size_t{32} << 20;
  // Blocks up to the size of the heap come from it, and freed memory stays
  // for the next block instead of being handed back and faulted in again.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeap)) == 0) return;
  (void)mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kHeap));
  // New blocks are cut from the top of the heap. A block that stays
  // allocated, and untouched, fills the top up to a 2 MB line, so that what
  // comes next lies in whole 2 MB pages.
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
  if (const auto gap = huge_page_above(top) - top; gap > 64) filler = std::malloc(gap - 32);
  // Grow the heap once, untouched, mark its whole 2 MB pages, and give it
  // back to the allocator: the kernel fills each such page on first use.
  void* block = std::malloc(kHeap - kHugePage);
  if (block == nullptr) return;
  // The block starts just past a 2 MB line (the filler put its chunk header
  // there): counted from 64 bytes before it, that line begins the first page.
  util::prefer_huge_pages(static_cast<char*>(block) - 64, kHeap - kHugePage + 64);
  std::free(block);
}

}  // namespace kelo
