// Room for texts of megabytes (a year's export, its reply) that is backed by
// 2 MB pages where the kernel offers transparent huge pages. Pure helpers,
// safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

inline constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// Asks the kernel to back the whole 2 MB pages inside [data, data + n) with
// huge pages when they are first touched: one fault per 2 MB instead of one
// per 4 KB, which on a busy or virtual machine costs 10-25 us each. Memory
// already touched is left as it is; nothing changes where such pages are off.
void prefer_huge_pages(void* data, std::size_t n);

// Reserves room for `n` bytes in `text`; room of 4 MB or more is marked as
// above before it is first written.
void reserve_large(std::string& text, std::size_t n);

}  // namespace util
